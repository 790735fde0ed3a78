#pragma once
// The file-retrieval task (p4): the files kept in storage databases written back out into a folder.
// Options as UnstoreOptions.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "transfer/UnstoreFiles.h"

#include <QStackedWidget>

class QLineEdit;
class QToolButton;

namespace folidex::app {

class Prompter;

class UnstoreTask : public QStackedWidget, public TaskWithOptions<UnstoreOptions> {
    Q_OBJECT
public:
    explicit UnstoreTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Unstore; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;

private:
    Prompter& m_prompter;
    QLineEdit* m_folder;
    QToolButton* m_browse;
};

} // namespace folidex::app
