#pragma once
// p3: the pages of file storage: naming (one database per file, or one ZIP archive) and the
// destination.
#include "transfer/StoreFiles.h"

#include <QStackedWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class StoragePages : public QStackedWidget {
    Q_OBJECT
public:
    explicit StoragePages(QWidget* parent = nullptr);

    QRadioButton* File2PDB;
    QRadioButton* Dir2PDB;
    QLineEdit* ZIPPDBTitle;
    QRadioButton* ZIPAI;
    QComboBox* UList2;
    QRadioButton* ZIPL2;
    QRadioButton* ZIPL3;
    QLineEdit* ZIPL2F;
    QToolButton* BtnB7;

    StoreOptions options() const;
    void setOptions(const StoreOptions& options);
    bool destinationChoiceMade() const;

    // The naming rule: with the archive, the destination beside the source gives way to ZIPL3.
    void namingClick();
    // The destination rule: the user list only with ZIPAI, the folder only with ZIPL3.
    void destinationClick();
};

} // namespace folidex::app
