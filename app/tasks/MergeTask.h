#pragma once
// The merge task (p6): the records of the list's databases into one new database, its name, title,
// type and creator, put into a folder or a Palm Desktop user's install queue. Options as MergeOptions.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "transfer/MergeDatabases.h"

#include <QStackedWidget>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class DeviceCodePage;
class Prompter;
class SavePage;

class MergeTask : public QStackedWidget, public TaskWithOptions<MergeOptions> {
    Q_OBJECT
public:
    MergeTask(Prompter& prompter, const DeviceCodePage& codePage, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Merge; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    SavePage* savePage() override { return m_save; }
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;

private:
    void titleRule();
    void codesRule();

    QLineEdit* m_name;
    QRadioButton* m_firstTitle;
    QRadioButton* m_newTitle;
    QLineEdit* m_title;
    QRadioButton* m_firstCodes;
    QRadioButton* m_newCodes;
    QLineEdit* m_creator;
    QLineEdit* m_type;
    SavePage* m_save;
};

} // namespace folidex::app
