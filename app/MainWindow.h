#pragma once
// Form1: the frameless, skinned main window. It builds the panel Main with the source list and the
// page groups of the tasks of its table, and navigates them: a skin button shows its task, Previous
// and Next walk the task's pages as the task says, Convert runs the task shown and ends in the results
// view of its report. It keeps the busy state, shows hints on the hint line, serves the skin's
// commands and takes files dropped anywhere on it into the list. It never asks which task it holds.
#include "app/AnsiText.h"
#include "app/Prompter.h"
#include "app/tasks/WindowTask.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;

namespace folidex {
class InstallQueue;
}

namespace folidex::app {

class QtTaskHost;
class SkinWidget;
class StoredValues;
class SourceList;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The prompter shows every box; null: the window's own standard boxes.
    explicit MainWindow(std::unique_ptr<Prompter> prompter = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program's version, as the package and the command-line programs give it.
    static QString versionText();

    SkinWidget& skin() { return *m_skin; }
    SourceList& sourceList() { return *m_sourceList; }
    Prompter& prompter() { return *m_prompter; }
    // The device code page the window and its tasks work in.
    const DeviceCodePage& codePage() const { return m_codePage; }

    // The table of tasks, in the order their pages were made.
    const std::vector<WindowTask*>& tasks() const { return m_tasks; }
    WindowTask& task(TaskId id) const;
    template <class T> T& task() const {
        for (WindowTask* t : m_tasks) {
            if (auto* found = dynamic_cast<T*>(t)) {
                return *found;
            }
        }
        throw std::logic_error("no such task");
    }

    // The task whose pages are navigated: None at start; the header page leaves it as it is.
    TaskId activeTask() const { return m_active != nullptr ? m_active->id() : TaskId::None; }
    // The task whose pages are shown, or null on the welcome text.
    WindowTask* shownTask() const { return m_shown; }

    // Shows a task's pages at its page 0 (the page-change rule applied), in place of any other.
    void showTask(TaskId id);
    void BNextClick();
    void BPreviousClick();
    // The page-change rule of the task shown.
    void pageChanged();
    // The busy state: Main and everything in it enabled or disabled; the cover over the task
    // buttons shown while disabled.
    void SetEnable(bool enabled);
    bool busy() const;
    // The hint line: the long part of a hint ("short|long"), or the whole hint.
    void DisplayHint(const QString& hint);
    // The hint of a widget or its nearest enclosing widget with one.
    QString hintFor(const QWidget* widget) const;

    // The skin's commands.
    void skinPressed(int id, Qt::MouseButton button);
    // A left click on a skin object, as its keyboard shortcut gives it: Ctrl+1 to Ctrl+5 the task
    // buttons, F1 Help, Ctrl+F1 About, Ctrl+T Always on top, Ctrl+M Minimize, Ctrl+Q Close.
    void clickSkinObject(int id);
    void skinReleased(int id, Qt::MouseButton button);

    // Runs the task shown, when it runs: its checks, its run in the busy state, then the results view
    // (whose Yes tidies the list or the editor as the task says).
    void BConvertClick();
    // Runs work in the busy state; an error it throws is shown in one box and the busy state is left.
    void runTask(const std::function<void(QtTaskHost&)>& work);

    // A click and a move of the source list's selection, told to every task (WindowTask::listClicked).
    void FListClick();
    void selectionMoved();

    // A command-line argument or a hand-over: "Q", "S" or the path of a list file.
    void ProcessParam(const QString& argument);
    // Called by "S" (first-run setup), and at the end of the run (settings), when set.
    std::function<void()> setupFirst;
    std::function<void()> saveSettings;

    // The one place every end of the run passes once it is decided: a normal close, a termination
    // signal, the desktop session's end (see RunEnd). Saves the settings; may run more than once
    // (a session end that is cancelled, then a close).
    void finishRun();
    bool runFinished() const { return m_runFinished; }
    // Ends the run without asking: a running task is cancelled, then finishRun.
    void endRunNow();

    // The user guide at a section (empty: the section of the page shown), and that section.
    void showGuide(const QString& section = QString());
    QString guideSection() const;

    // The window's size chosen by hand, in per cent, or 0: the size the desktop's font gives. Kept in
    // the settings (Window_Size).
    void setSizeChoice(int percent);
    int sizeChoice() const { return m_sizeChoice; }
    void storedValues(StoredValues& values);

    // The Palm Desktop users into the tasks' install choices.
    void fillUserLists();

    // Website and Email addresses.
    static QString websiteAddress() { return QStringLiteral("https://folidex.org"); }
    static QString emailAddress() { return QStringLiteral("mailto:support@folidex.org"); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildPanel();
    void addSkinKeys(bool taskButtons);
    void addSkinShortcuts();
    void applySize();
    // The focus back on a control that had it, when it still takes it; else on Convert, else the list.
    void restoreFocus(QWidget* focused);
    void setNavigationVisible(bool visible);
    void showPages(WindowTask& task);
    WindowTask* taskOfSkinButton(int id) const;
    void clearUsed();
    void openDialogFolderUsed(const QString& folder);
    TaskSetup runSetup() const;

    std::unique_ptr<Prompter> m_prompter;
    DeviceCodePage m_codePage;
    SkinWidget* m_skin;
    QFrame* m_panel;
    SourceList* m_sourceList;
    QLabel* m_welcome;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_convert;
    QLabel* m_hintLine;
    QLabel* m_cover;
    std::vector<QWidget*> m_taskKeys;
    std::vector<WindowTask*> m_tasks;
    WindowTask* m_shown = nullptr;
    WindowTask* m_active = nullptr;
    std::unique_ptr<InstallQueue> m_install;
    // Today at the start: every run writes this day (in the epoch its task's options choose).
    FixedClock m_runDay;
    bool m_cancelled = false;
    bool m_runFinished = false;
    int m_sizeChoice = 0;
};

} // namespace folidex::app
