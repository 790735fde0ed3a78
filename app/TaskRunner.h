#pragma once
// The adapters between the pages' controls and the engine's task operations: each reads the
// options from the controls, runs the task with the window's host and acts on the closing answer.
#include <cstdint>
#include <memory>
#include <string>

namespace folidex {
class EntityTable;
class InstallTarget;
class TitleList;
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
    MainWindow& m_window;
    std::unique_ptr<TitleList> m_titles;
    std::unique_ptr<EntityTable> m_entities;
    std::unique_ptr<InstallTarget> m_install;
    std::int32_t m_runDate;
    std::string m_tempDirectory;
};

} // namespace folidex::app
