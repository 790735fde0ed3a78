#pragma once
// p4: the one page of binary retrieval: the folder the stored files are written to.
#include <QStackedWidget>

#include "transfer/UnstoreFiles.h"

class QLineEdit;
class QToolButton;

namespace folidex::app {

class UnstorePage : public QStackedWidget {
    Q_OBJECT
public:
    explicit UnstorePage(QWidget* parent = nullptr);

    UnstoreOptions options() const;
    void setOptions(const UnstoreOptions& options);

    QLineEdit* ToFileDir;
    QToolButton* BtnB8;
};

} // namespace folidex::app
