#pragma once
// Runs the task of the page shown: takes the options from the pages and the sources from the list,
// runs the engine's task with the window's host, and acts on its report: a failure in one error
// box, else the closing prompt, whose Yes empties the list (or the editor).
#include <QString>
#include <cstdint>
#include <memory>

namespace folidex {
class InstallQueue;
struct TaskReport;
struct TaskSetup;
} // namespace folidex

namespace folidex::app {

class MainWindow;
class QtTaskHost;

class TaskRunner {
public:
    explicit TaskRunner(MainWindow& window);
    ~TaskRunner();

    void runEbook(QtTaskHost& host);
    void runRetrieve(QtTaskHost& host);
    void runStorage(QtTaskHost& host);
    void runUnstore(QtTaskHost& host);
    void runMerge(QtTaskHost& host);

    // UList1, UList2 and UList3 from the Palm Desktop user list, the last user selected.
    void fillUserLists();

    std::int32_t runDate() const { return m_runDate; }

private:
    TaskSetup setup() const;
    // Shows the report's failure or closing prompt (with detail); true when the closing question was
    // answered Yes.
    bool finish(const TaskReport& report, QtTaskHost& host, const QString& detail = {});

    MainWindow& m_window;
    std::unique_ptr<InstallQueue> m_install;
    std::int32_t m_runDate;
};

} // namespace folidex::app
