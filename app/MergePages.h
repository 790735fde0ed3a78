#pragma once
// p6: the pages of the merge task: output name, title, type and creator, destination.
#include "transfer/MergeDatabases.h"

#include <QStackedWidget>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class MergePages : public QStackedWidget {
    Q_OBJECT
public:
    explicit MergePages(QWidget* parent = nullptr);

    QLineEdit* MPDB;
    QRadioButton* MTR1;
    QRadioButton* MTR2;
    QLineEdit* MTText;
    QRadioButton* MCR1;
    QRadioButton* MCR2;
    QLineEdit* MCC;
    QLineEdit* MCT;
    QRadioButton* MSR1;
    QComboBox* UList3;
    QRadioButton* MSR2;
    QLineEdit* MSText;
    QToolButton* BTNB3;

    MergeOptions options() const;
    void setOptions(const MergeOptions& options);

    void titleClick();
    void codesClick();
    void destinationClick();
};

} // namespace folidex::app
