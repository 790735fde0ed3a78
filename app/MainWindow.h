#pragma once
// Form1: the frameless, skinned main window. It builds the panel Main with the source list and the
// page groups of the five tasks, walks the pages, runs the task of the visible page group on
// Convert, keeps the busy state, shows hints on the hint line and serves the skin's commands.
#include "app/Prompter.h"

#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace folidex::app {

class EbookPages;
class HeaderPage;
class MergePages;
class QtTaskHost;
class RetrievePages;
class SkinWidget;
class SourceList;
class StoragePages;
class TaskRunner;
class TransferChooser;
class UnstorePage;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The prompter shows every box; null: the window's own standard boxes.
    explicit MainWindow(std::unique_ptr<Prompter> prompter = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The program's version, as the package and the command-line programs give it.
    static QString versionText();

    SkinWidget* skin;
    QFrame* Main;
    SourceList* sourceList;
    QLabel* Label20;
    QPushButton* BPrevious;
    QPushButton* BNext;
    QPushButton* BConvert;
    QLabel* Tooltips;
    QLabel* CoverLB;
    EbookPages* p1;
    RetrievePages* p2;
    TransferChooser* p30;
    StoragePages* p3;
    UnstorePage* p4;
    HeaderPage* p5;
    MergePages* p6;

    Prompter& prompter() { return *m_prompter; }

    // The task whose pages are shown: 0 at start, then 1, 2, 3, 4, 5 or 30.
    int ActiveTask() const;

    void HidePAll();
    // Shows a page group at its page 0 with the page-change rule applied, and sets ActiveTask.
    void showGroup(QStackedWidget* group, int task);
    void BNextClick();
    void BPreviousClick();
    // The page-change rule for a page group.
    void p1PageChanged(QStackedWidget* group);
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

    // Runs the task of the visible page group.
    void BConvertClick();
    // Runs one task in the busy state; an error is shown in one box and the busy state is left.
    void runTask(const std::function<void(QtTaskHost&)>& task);

    // The source list's click and selection rule for the header page.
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

    // Website and Email addresses.
    static QString websiteAddress() { return QStringLiteral("https://folidex.org"); }
    static QString emailAddress() { return QStringLiteral("mailto:support@folidex.org"); }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void addSkinShortcuts();
    void updateFileFilter();
    void showHeaderPage();
    void setNavigationVisible(bool visible);

    std::unique_ptr<Prompter> m_prompter;
    std::unique_ptr<TaskRunner> m_tasks;
    bool m_cancelled = false;
    bool m_runFinished = false;
};

} // namespace folidex::app
