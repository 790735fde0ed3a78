#pragma once
// p4: the one page of binary retrieval: the folder the stored files are written to.
#include "transfer/UnstoreFiles.h"

#include <QStackedWidget>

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
