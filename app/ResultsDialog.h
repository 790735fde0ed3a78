#pragma once
// The results view that ends every run: the headline (the closing prompt where it is true, else what
// happened) with its icon, a table of the entries with what became of each, a button that opens the
// folder of the selected output, and the headline's answers (Yes and No for a question, else OK).
#include "app/RunResults.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace folidex::app {

class ResultsDialog : public QDialog {
    Q_OBJECT
public:
    ResultsDialog(const RunResults& results, const QString& windowCaption, QWidget* parent = nullptr);

    // Opens the folder of the selected row's output in the file manager (Open folder, a double click).
    void openSelectedFolder();

private:
    void selectionChanged();

    RunResults m_results;
    QTreeWidget* m_rows;
    QPushButton* m_openFolder;
};

} // namespace folidex::app
