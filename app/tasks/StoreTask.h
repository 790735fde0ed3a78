#pragma once
// The storage task (p3): files into storage databases, one per file or all in one ZIP archive, put
// beside their files, into a folder or into a Palm Desktop user's install queue. Options as
// StoreOptions.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "transfer/StoreFiles.h"

#include <QStackedWidget>

class QButtonGroup;
class QLineEdit;

namespace folidex::app {

class Prompter;
class SavePage;

class StoreTask : public QStackedWidget, public TaskWithOptions<StoreOptions> {
    Q_OBJECT
public:
    explicit StoreTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Store; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    SavePage* savePage() override { return m_save; }
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;

private:
    // The naming rule: with the archive, the destination beside the source gives way to the folder.
    void namingRule();

    QButtonGroup* m_mode; // ids: StorageMode
    QLineEdit* m_archiveTitle;
    SavePage* m_save;
};

} // namespace folidex::app
