#pragma once
// The storage task (p3): files into storage databases, one per file or all in one ZIP archive, put
// beside their files, into a folder or into a Palm Desktop user's install queue. Options as
// StoreOptions.
#include "app/tasks/WindowTask.h"
#include "transfer/StoreFiles.h"

#include <QStackedWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class Prompter;

class StoreTask : public QStackedWidget, public TaskWithOptions<StoreOptions> {
    Q_OBJECT
public:
    explicit StoreTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Store; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    void setPalmUsers(const QStringList& names, int lastUser) override;
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;
    QString queuedFor() const override;

    StoreOptions options() const override;
    void setOptions(const StoreOptions& options) override;

private:
    // The naming rule: with the archive, the destination beside the source gives way to the folder.
    void namingRule();
    // The user list only with "Auto install to", the folder only with "In follow directory".
    void destinationRule();

    Prompter& m_prompter;
    QButtonGroup* m_mode; // ids: StorageMode
    QLineEdit* m_archiveTitle;
    QButtonGroup* m_destination; // ids: DestinationKind
    QComboBox* m_users;
    QLineEdit* m_folder;
    QToolButton* m_browse;
};

} // namespace folidex::app
