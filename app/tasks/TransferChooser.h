#pragma once
// The file-transfer chooser (p30): one page choosing between storing files in databases and taking
// them out again; Next shows the chosen task.
#include "app/tasks/WindowTask.h"

#include <QStackedWidget>

class QRadioButton;

namespace folidex::app {

class TransferChooser : public QStackedWidget, public WindowTask {
    Q_OBJECT
public:
    explicit TransferChooser(QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Transfer; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    // Next leads on from the one page, to the task chosen.
    int nextPage(int) const override { return -1; }
    std::optional<TaskId> nextTask() const override;
    bool convertEnabledOn(int, int) const override { return false; }
    void storedValues(StoredValues& values) override;

    // TaskId::Store ("Convert binary file/directory to PDB for storage") or TaskId::Unstore.
    void choose(TaskId task);

private:
    QRadioButton* m_store;
    QRadioButton* m_unstore;
};

} // namespace folidex::app
