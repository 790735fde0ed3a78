#pragma once
// One task of the window behind one interface. A task is its page group (the pages it shows in the
// panel, with their controls private to it) and what the window asks of it:
//   - navigation: which page Next and Previous go to, where Convert is enabled;
//   - options() and setOptions() in the engine's option struct (declared by TaskWithOptions);
//   - the files its add-file dialog offers, and the folder that dialog starts in;
//   - its stored values (storedValues), loaded at start and saved at the end of the run;
//   - run(): the engine's request built from its pages and the source list, and the engine's report.
// MainWindow shows, walks and runs the tasks of a table (TaskTable) and never asks which task it
// holds. Adding a task is one class and one line of the table; adding an option to a task is its
// control and one row of the task's OptionTable, which gives options(), setOptions() and the stored
// value.
#include "app/tasks/OptionTable.h"
#include "app/tasks/StoredValues.h"
#include "core/PalmDate.h"
#include "task/Task.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QStackedWidget;

namespace folidex::app {

class SavePage;
class SourceList;

// The window's tasks, numbered as the panel's active task (0 while none is shown). The header page
// never becomes the active task.
enum class TaskId : int {
    None = 0,
    Ebook = 1,
    Retrieve = 2,
    Store = 3,
    Unstore = 4,
    Merge = 5,
    Header = 6,
    Transfer = 30,
};

// The add-file dialog of a task: its filters ("Description|patterns|...", "All supported files" first)
// and whether several files may be chosen.
struct OpenFilter {
    QString filters;
    bool multiSelect = true;
};

class WindowTask {
public:
    virtual ~WindowTask() = default;

    virtual TaskId id() const = 0;
    // The skin's task button that shows the task; 0 for a task another one leads to (the storage tasks,
    // which the file-transfer chooser shows).
    virtual int skinButton() const = 0;
    // The page group, placed in the panel's page area by the window.
    virtual QStackedWidget* pages() = 0;

    // The page Next and Previous go to from a page (a page outside the group: they do nothing). Next:
    // the page's own next page (TaskPage::nextId), else the next of the group. Previous: the first
    // page whose next page is this one.
    virtual int nextPage(int page) const;
    int previousPage(int page) const;
    // A task Next shows in place of a next page (the file-transfer choice).
    virtual std::optional<TaskId> nextTask() const { return std::nullopt; }
    // Whether Convert is enabled on a page of the group: by default on the last page only.
    virtual bool convertEnabledOn(int page, int pageCount) const { return page == pageCount - 1; }
    // False for a page group that lies over the navigation buttons and leaves the active task as it
    // is (the header page).
    virtual bool navigates() const { return true; }
    // Called when the group is shown.
    virtual void shown() {}

    // What a selection in the source list means to the task: an entry clicked, the selection moved,
    // the list cleared (the header page shows the database selected).
    virtual void listClicked(const SourceList& list) { (void)list; }
    virtual void selectionMoved(const SourceList& list) { (void)list; }
    virtual void listCleared() {}

    virtual OpenFilter openFilter() const;
    // The folder the task's dialogs start in: the one last used for the task (kept in the settings).
    const QString& lastFolder() const { return m_lastFolder; }
    void setLastFolder(const QString& folder) { m_lastFolder = folder; }

    // Every value the task keeps, loaded into its pages or saved from them.
    virtual void storedValues(StoredValues& values) { (void)values; }
    // The "Save files to" page of a task that writes databases: its install choice takes the Palm
    // Desktop users, and names the user outputs are queued for.
    virtual SavePage* savePage() { return nullptr; }

    // Whether Convert runs the task.
    virtual bool runs() const { return false; }
    // Whether a run takes the source list's entries (Quick Convert takes the editor's text instead).
    virtual bool takesList() const { return true; }
    // Checks the pages before a run; false, after telling the user why, when it must not start.
    virtual bool readyToRun(const std::vector<std::string>& sources) {
        (void)sources;
        return true;
    }
    virtual TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) {
        (void)sources;
        (void)setup;
        (void)host;
        return {};
    }
    // The answer Yes to the run's closing question: by default the entries of the list the run took
    // that were done leave the list; after a complete run, all of them.
    virtual void acceptClosing(const TaskReport& report, SourceList& list);

protected:
    // Added to a task's stored values: the folder its dialogs start in.
    void storeLastFolder(StoredValues& values, const char* name);

private:
    QString m_lastFolder;
};

// A task whose options are one of the engine's option structs, declared once in its option table.
template <class Options> class TaskWithOptions : public WindowTask {
public:
    Options options() const { return m_options.options(); }
    // Sets the pages to the options as clicks would.
    void setOptions(const Options& options) { m_options.setOptions(options); }
    const OptionTable<Options>& optionTable() const { return m_options; }

protected:
    OptionTable<Options> m_options;
};

} // namespace folidex::app
