#pragma once
// The merge task (p6): the records of the list's databases into one new database, its name, title,
// type and creator, put into a folder or a Palm Desktop user's install queue. Options as MergeOptions.
#include "app/tasks/WindowTask.h"
#include "transfer/MergeDatabases.h"

#include <QStackedWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class Prompter;

class MergeTask : public QStackedWidget, public TaskWithOptions<MergeOptions> {
    Q_OBJECT
public:
    explicit MergeTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Merge; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    void setPalmUsers(const QStringList& names, int lastUser) override;
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;
    QString queuedFor() const override;

    MergeOptions options() const override;
    void setOptions(const MergeOptions& options) override;

private:
    void titleRule();
    void codesRule();
    void destinationRule();

    Prompter& m_prompter;
    QLineEdit* m_name;
    QRadioButton* m_firstTitle;
    QRadioButton* m_newTitle;
    QLineEdit* m_title;
    QRadioButton* m_firstCodes;
    QRadioButton* m_newCodes;
    QLineEdit* m_creator;
    QLineEdit* m_type;
    QButtonGroup* m_destination; // ids: DestinationKind
    QRadioButton* m_install;
    QComboBox* m_users;
    QRadioButton* m_into;
    QLineEdit* m_folder;
    QToolButton* m_browse;
};

} // namespace folidex::app
