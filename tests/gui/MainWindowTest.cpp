// The main window: start state, page navigation and the page-change rule per task, the busy state,
// the skin's commands, the hint line, closing, and the hand-over of a list file.
#include "GuiTest.h"
#include "app/PageKit.h"
#include "app/QtTaskHost.h"
#include "app/SkinObject.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/UpDown.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/MergeTask.h"
#include "app/tasks/RetrieveTask.h"
#include "app/tasks/StoreTask.h"
#include "app/tasks/TransferChooser.h"
#include "app/tasks/UnstoreTask.h"
#include "core/Error.h"
#include "core/Version.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startState() {
        Window w;
        QVERIFY(!get<QLabel>(*w, "Label20")->isHidden());
        QVERIFY(!get<QPushButton>(*w, "BPrevious")->isEnabled());
        QVERIFY(!get<QPushButton>(*w, "BNext")->isEnabled());
        QVERIFY(!get<QPushButton>(*w, "BConvert")->isEnabled());
        QCOMPARE(w->skin().progress(), 0);
        QVERIFY(!w->skin().switchOn());
        QCOMPARE(int(w->activeTask()), 0);
        QCOMPARE(get<QLabel>(*w, "Tooltips")->text(), QStringLiteral(" "));
        QCOMPARE(w->windowTitle(), QStringLiteral("Folidex v ") + QString::fromLatin1(folidex::kVersion));
        QCOMPARE(w->size(), QSize(511, 308));
        QCOMPARE(get<QFrame>(*w, "Main")->geometry(), QRect(60, 45, 410, 200));
        for (WindowTask* task : w->tasks()) {
            QVERIFY(task->pages()->isHidden());
        }
        QVERIFY(w->shownTask() == nullptr);
    }

    // Steps: a digit presses that task button; q selects "Quick Convert", r "Retrieve binary file
    // from PDB"; N is Next, P is Previous. Expected: the visible group, its page, ActiveTask, and
    // the enabled state of Previous, Next and Convert ("+" enabled, "-" disabled).
    void navigation_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("task");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("e-book start") << "1"
                                      << "p1" << 0 << 1 << "-++";
        QTest::newRow("files skip the editor") << "1N"
                                               << "p1" << 2 << 1 << "+++";
        QTest::newRow("files back to page 0") << "1NP"
                                              << "p1" << 0 << 1 << "-++";
        QTest::newRow("quick goes to the editor") << "1qN"
                                                  << "p1" << 1 << 1 << "+++";
        QTest::newRow("quick back from page 2") << "1qNNP"
                                                << "p1" << 1 << 1 << "+++";
        QTest::newRow("e-book options page") << "1NNNNNNN"
                                             << "p1" << 8 << 1 << "+++";
        QTest::newRow("e-book bookmarks page") << "1NNNNNNNN"
                                               << "p1" << 9 << 1 << "+++";
        QTest::newRow("e-book last page: the kind of book") << "1NNNNNNNNNNN"
                                                            << "p1" << 10 << 1 << "+-+";
        QTest::newRow("retrieve start") << "2"
                                        << "p2" << 0 << 2 << "-++";
        QTest::newRow("retrieve last") << "2NNN"
                                       << "p2" << 2 << 2 << "+-+";
        QTest::newRow("chooser") << "3"
                                 << "p30" << 0 << 30 << "-+-";
        QTest::newRow("chooser previous does nothing") << "3P"
                                                       << "p30" << 0 << 30 << "-+-";
        QTest::newRow("storage first page") << "3N"
                                            << "p3" << 0 << 3 << "-+-";
        QTest::newRow("storage last page") << "3NN"
                                           << "p3" << 1 << 3 << "+-+";
        QTest::newRow("storage back") << "3NNP"
                                      << "p3" << 0 << 3 << "-+-";
        QTest::newRow("binary retrieval") << "3rN"
                                          << "p4" << 0 << 4 << "--+";
        QTest::newRow("merge start") << "5"
                                     << "p6" << 0 << 5 << "-+-";
        QTest::newRow("merge page 2") << "5NN"
                                      << "p6" << 2 << 5 << "++-";
        QTest::newRow("merge last") << "5NNNN"
                                    << "p6" << 3 << 5 << "+-+";
        QTest::newRow("view then another task") << "14"
                                                << "p5" << 0 << 1 << "-++";
        QTest::newRow("task after view") << "42N"
                                         << "p2" << 1 << 2 << "+++";
    }

    void navigation() {
        QFETCH(QString, steps);
        QFETCH(QString, group);
        QFETCH(int, page);
        QFETCH(int, task);
        QFETCH(QString, buttons);
        Window w;
        for (const QChar step : steps) {
            if (step.isDigit()) {
                w.press(step.digitValue());
                w.release(step.digitValue());
            } else if (step == QLatin1Char('q')) {
                get<QRadioButton>(*w, "p1r2")->setChecked(true);
            } else if (step == QLatin1Char('r')) {
                get<QRadioButton>(*w, "p30r2")->setChecked(true);
            } else if (step == QLatin1Char('N')) {
                w->BNextClick();
            } else if (step == QLatin1Char('P')) {
                w->BPreviousClick();
            }
        }
        int visible = 0;
        for (WindowTask* shown : w->tasks()) {
            QStackedWidget* g = shown->pages();
            if (!g->isHidden()) {
                ++visible;
                QCOMPARE(g->objectName(), group);
                QCOMPARE(g->currentIndex(), page);
                QCOMPARE(g->pos(), QPoint(131, 1));
            }
        }
        QCOMPARE(visible, 1);
        QVERIFY(get<QLabel>(*w, "Label20")->isHidden());
        QCOMPARE(int(w->activeTask()), task);
        if (group == QLatin1String("p5")) {
            QVERIFY(get<QPushButton>(*w, "BPrevious")->isHidden());
            QVERIFY(get<QPushButton>(*w, "BNext")->isHidden());
            QVERIFY(get<QPushButton>(*w, "BConvert")->isHidden());
        } else {
            QVERIFY(!get<QPushButton>(*w, "BNext")->isHidden());
        }
        const QString state = QString(get<QPushButton>(*w, "BPrevious")->isEnabled() ? '+' : '-') +
                              (get<QPushButton>(*w, "BNext")->isEnabled() ? '+' : '-') +
                              (get<QPushButton>(*w, "BConvert")->isEnabled() ? '+' : '-');
        QCOMPARE(state, buttons);
    }

    void taskButtonsLatch() {
        Window w;
        w.press(1);
        QVERIFY(w->skin().isPressed(1));
        w.press(2);
        QVERIFY(!w->skin().isPressed(1));
        QVERIFY(w->skin().isPressed(2));
        w.release(2);
        QVERIFY(w->skin().isPressed(2));
        // Buttons of no group show their pressed image only while held.
        w.press(SkinClose);
        QVERIFY(w->skin().isPressed(SkinClose));
        w->skin().releaseAt(QPoint(2, 2), Qt::LeftButton);
        QVERIFY(!w->skin().isPressed(SkinClose));
    }

    void busyState() {
        Window w;
        w->show();
        w.press(1);
        w->SetEnable(false);
        QVERIFY(w->busy());
        QVERIFY(!get<QLabel>(*w, "CoverLB")->isHidden());
        QVERIFY(!get<QFrame>(*w, "Main")->isEnabled());
        QVERIFY(!get<QCheckBox>(*w, "O1")->isEnabled());
        QVERIFY(!w->sourceList().FList->isEnabled());
        // The task buttons' keys too.
        QVERIFY(!get(*w, "SkinKey1")->isEnabled());
        // The cover lies over every task button, so presses there never reach the skin.
        for (int id = 1; id <= 5; ++id) {
            QCOMPARE(w->childAt(findSkinObject(id)->place.center()), get<QLabel>(*w, "CoverLB"));
        }
        // The other objects stay reachable.
        for (int id : {SkinHelp, SkinAbout, SkinClose, SkinMinimize, SkinOnTop}) {
            QCOMPARE(w->childAt(findSkinObject(id)->place.center()), &w->skin());
        }
        w->SetEnable(true);
        QVERIFY(get<QLabel>(*w, "CoverLB")->isHidden());
        QVERIFY(get<QCheckBox>(*w, "O1")->isEnabled());
        QCOMPARE(w->childAt(findSkinObject(1)->place.center()), &w->skin());
    }

    void errorLeavesBusyState() {
        Window w;
        w->runTask([&](QtTaskHost&) {
            QVERIFY(w->busy());
            throw folidex::Error("Cannot read /nowhere/a.txt");
        });
        QVERIFY(!w->busy());
        QCOMPARE(w->skin().progress(), 0);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Cannot read /nowhere/a.txt"));
    }

    void closeWhileBusyAsks() {
        Window w;
        w->show();
        w->SetEnable(false);
        w.prompter->answers = {false};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(w.prompter->shown.back().id, int(MsgStillRunning));
        QCOMPARE(w.prompter->shown.back().kind, PromptKind::Warning);
        QCOMPARE(w.prompter->shown.back().text,
                 QStringLiteral("Still some process in progress, are you sure to EXIT ?"));
        QCOMPARE(w.prompter->shown.back().caption, QStringLiteral("Warning"));
        w.prompter->answers = {true};
        QVERIFY(w->close());
    }

    void closeWhenIdleDoesNotAsk() {
        Window w;
        w->show();
        bool saved = false;
        w->saveSettings = [&] { saved = true; };
        QVERIFY(w->close());
        QVERIFY(w.prompter->shown.empty());
        QVERIFY(saved);
    }

    void closeNeedsReleaseOverTheObject() {
        Window w;
        w->show();
        w.press(SkinClose);
        w->skin().releaseAt(QPoint(300, 150), Qt::LeftButton);
        QVERIFY(w->isVisible());
        w.press(SkinClose);
        w.release(SkinClose);
        QVERIFY(!w->isVisible());
    }

    // A right or middle click on a skin object neither latches a task button, holds a button down,
    // flips the switch nor runs a command; the task shown stays with its button.
    void onlyTheLeftButtonActs() {
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        w.press(1);
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            for (int id : {2, 3, 4, 5, int(SkinOnTop), int(SkinClose), int(SkinAbout)}) {
                QTest::mouseClick(&w->skin(), button, {}, findSkinObject(id)->place.center());
                QVERIFY2(!w->skin().isPressed(id), findSkinObject(id)->text);
            }
        }
        QVERIFY(w->skin().isPressed(1));
        QVERIFY(!w->task(TaskId::Ebook).pages()->isHidden());
        QCOMPARE(int(w->activeTask()), 1);
        QVERIFY(!w->skin().switchOn());
        QVERIFY(w->isVisible());
        QVERIFY(w.prompter->shown.empty());
        // A right click between two left presses does not break the left click.
        QTest::mousePress(&w->skin(), Qt::LeftButton, {}, findSkinObject(2)->place.center());
        QTest::mouseClick(&w->skin(), Qt::RightButton, {}, findSkinObject(2)->place.center());
        QTest::mouseRelease(&w->skin(), Qt::LeftButton, {}, findSkinObject(2)->place.center());
        QCOMPARE(int(w->activeTask()), 2);
        QVERIFY(w->skin().isPressed(2));
        QVERIFY(!w->skin().isPressed(1));
    }

    void switchFlipsOnTop() {
        Window w;
        w->show();
        w.press(SkinOnTop);
        QVERIFY(w->skin().switchOn());
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->isVisible());
        w.press(SkinOnTop);
        QVERIFY(!w->skin().switchOn());
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w->isVisible());
    }

    void progressStrip() {
        Window w;
        w->skin().setProgress(1500);
        QCOMPARE(w->skin().progress(), 1000);
        w->skin().setProgress(-3);
        QCOMPARE(w->skin().progress(), 0);
        w->skin().setProgress(333);
        QCOMPARE(w->skin().progress(), 333);
    }

    void highlightFades() {
        Window w;
        w->skin().hoverAt(findSkinObject(SkinAbout)->place.center());
        QTRY_COMPARE_WITH_TIMEOUT(w->skin().fadeLevel(SkinAbout), 10, 2000);
        w->skin().hoverAt(QPoint(250, 5));
        QTRY_COMPARE_WITH_TIMEOUT(w->skin().fadeLevel(SkinAbout), 0, 2000);
    }

    void hintLine_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Add file"
                               << "Add file";
        QTest::newRow("caption and hint") << "Convert|Make e-Book from TXT/HTML/DOC files"
                                          << "Make e-Book from TXT/HTML/DOC files";
        QTest::newRow("first bar only") << "a|b|c"
                                        << "b|c";
    }

    void hintLine() {
        QFETCH(QString, hint);
        QFETCH(QString, shown);
        Window w;
        w->DisplayHint(hint);
        QCOMPARE(get<QLabel>(*w, "Tooltips")->text(), shown);
    }

    void hintsOfControls() {
        Window w;
        QCOMPARE(w->hintFor(w->sourceList().BtnAddFile), QStringLiteral("Add file"));
        QCOMPARE(w->hintFor(w->sourceList().SpeedButton8), QStringLiteral("Wide list"));
        QCOMPARE(w->hintFor(w->sourceList().BtnAddD), QStringLiteral("Add directory"));
        QCOMPARE(w->hintFor(w->sourceList().BtnDel), QStringLiteral("Delete"));
        QCOMPARE(w->hintFor(w->sourceList().BtnClear), QStringLiteral("Clear"));
        QCOMPARE(w->hintFor(w->sourceList().BtnSort), QStringLiteral("Sort"));
        QCOMPARE(w->hintFor(get<QPushButton>(*w, "BConvert")), QStringLiteral("Start process"));
        QCOMPARE(w->hintFor(get<QCheckBox>(*w, "O1")), QString());
        QCOMPARE(w->hintFor(get<QFrame>(*w, "Main")), QString());
        // Over the skin: the object last entered, kept while between objects.
        w->skin().hoverAt(findSkinObject(SkinEmail)->place.center());
        QCOMPARE(w->hintFor(&w->skin()), QStringLiteral("Email|Send Email to author"));
        w->skin().hoverAt(QPoint(250, 5));
        QCOMPARE(w->hintFor(&w->skin()), QStringLiteral("Email|Send Email to author"));
    }

    void listFileHandOver_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("task");
        QTest::newRow("e-book list") << "0Folidex0.temp" << true << 1;
        QTest::newRow("storage list") << "1Folidex2.temp" << true << 3;
        QTest::newRow("other text file") << "list.txt" << false << 3;
        QTest::newRow("lower-case q is a list") << "q" << false << 3;
    }

    void listFileHandOver() {
        QFETCH(QString, name);
        QFETCH(bool, deleted);
        QFETCH(int, task);
        QTemporaryDir dir;
        const QString a = writeFile(dir, "a.txt", "a");
        const QString b = writeFile(dir, "b.txt", "b");
        QDir(dir.path()).mkdir("sub");
        const QByteArray lines =
            (a + "\r\n" + dir.filePath("missing.txt") + "\r\n" + b + "\r\n" + dir.filePath("sub") + "\r\n" + a + "\r\n")
                .toLocal8Bit();
        const QString list = writeFile(dir, name, lines);
        Window w;
        w->ProcessParam(list);
        QCOMPARE(w->sourceList().captions(),
                 QStringList({a, b, dir.filePath("sub") + QDir::separator() + QStringLiteral("*.*")}));
        QCOMPARE(QFile::exists(list), !deleted);
        QCOMPARE(int(w->activeTask()), task);
        if (task == 1) {
            QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), 2);
            QVERIFY(w->skin().isPressed(1));
        } else {
            QVERIFY(!w->task(TaskId::Store).pages()->isHidden());
            QCOMPARE(w->task(TaskId::Store).pages()->currentIndex(), 0);
            QVERIFY(w->skin().isPressed(3));
        }
    }

    void unreadableListFile() {
        Window w;
        w->ProcessParam(QStringLiteral("/nonexistent/0Folidex0.temp"));
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Cannot open file /nonexistent/0Folidex0.temp"));
        QCOMPARE(int(w->activeTask()), 0);
        QCOMPARE(w->sourceList().count(), 0);
    }

    // The window's own texts, exactly as they must read.
    void texts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label20") << "Label20"
                                 << "Thanks for choicing Folidex as your e-Book maker and file storage tool. \n\n\nNow "
                                    "you can select the functions you want on the left panel, and button-tips will "
                                    "appear at bottom-right side of the window.";
        QTest::newRow("BPrevious") << "BPrevious"
                                   << "Previous";
        QTest::newRow("BNext") << "BNext"
                               << "Next";
        QTest::newRow("BConvert") << "BConvert"
                                  << "Convert";
        QTest::newRow("p1 text")
            << "p1Text"
            << "Make e-Book\n\nYou may make e-Books from Text/HTML/MS Word files using batch work, "
               "simply drag&drop them into the file list.\n\nIf you add a directory to the list, "
               "all files in that directory will be merged into one HTML file before conversion.";
        QTest::newRow("p1r1") << "p1r1"
                              << "Convert files";
        QTest::newRow("p1r2") << "p1r2"
                              << "Quick Convert";
        QTest::newRow("title") << "LTitle"
                               << "Title";
        QTest::newRow("MEditTitle") << "MEditTitle"
                                    << "Untitled";
        QTest::newRow("save files to") << "p1Title2"
                                       << "Save files to";
        QTest::newRow("L1") << "L1"
                            << "Auto install to";
        QTest::newRow("L2") << "L2"
                            << "In the same directory as origin";
        QTest::newRow("L3") << "L3"
                            << "In the follow directory";
        QTest::newRow("F1") << "F1"
                            << "Remove LF/CR";
        QTest::newRow("f1r0") << "f1r0"
                              << "None";
        QTest::newRow("f1r1") << "f1r1"
                              << "Remove LF(0x0A)";
        QTest::newRow("f1r2") << "f1r2"
                              << "Remove CR(0x0D)";
        QTest::newRow("f1r3") << "f1r3"
                              << "Remove both";
        QTest::newRow("F2") << "F2"
                            << "CR/LF Translation";
        QTest::newRow("F2r1") << "F2r1"
                              << "LF(0x0A) =>CR(0x0D)";
        QTest::newRow("F2r2") << "F2r2"
                              << "CR(0x0D) => LF(0x0A)";
        QTest::newRow("tabs") << "p1Title5"
                              << "Tabs(0x09) Translation";
        QTest::newRow("F32") << "F32"
                             << "Convert to";
        QTest::newRow("LF31") << "LF31"
                              << "1";
        QTest::newRow("LF32") << "LF32"
                              << "5";
        QTest::newRow("line-breaks") << "LF31Unit"
                                     << "Line-Breaks";
        QTest::newRow("spaces") << "LF32Unit"
                                << "Spaces";
        QTest::newRow("F5") << "F5"
                            << "Trim the line";
        QTest::newRow("f5r3") << "f5r3"
                              << "Trim both";
        QTest::newRow("F4") << "F4"
                            << "Chinese characters process";
        QTest::newRow("f4r1") << "f4r1"
                              << "BIG5 => GB2312";
        QTest::newRow("f4r2") << "f4r2"
                              << "GB2312 => GB5";
        QTest::newRow("options") << "p1Title8"
                                 << "Options";
        QTest::newRow("O1") << "O1"
                            << "Compress";
        QTest::newRow("o8") << "o8"
                            << "Remove all spaces";
        QTest::newRow("O2") << "O2"
                            << "Remove HTML tags";
        QTest::newRow("o7") << "o7"
                            << "Convert HTML phrase (e.g. &&uml; => \")";
        QTest::newRow("O4") << "O4"
                            << "Automatic extract title ( or same as original file)";
        QTest::newRow("O3") << "O3"
                            << "Ignore single Line-Breaks";
        QTest::newRow("O5") << "O5"
                            << "Delete original files";
        QTest::newRow("O6") << "O6"
                            << "Backup while HotSync";
        QTest::newRow("p2 text") << "p2Text"
                                 << "Retrieve\n\nThis function allows you to transform Palm e-Book PDB files to plain "
                                    "text.\n\nStart by adding files you want to retrieve into the file list.";
        QTest::newRow("udt") << "udt"
                             << "Use doc title as file name (or same as original file)";
        QTest::newRow("aad") << "aad"
                             << "Automatic complete CR/LF";
        QTest::newRow("C4C2") << "C4C2"
                              << "Handle Chinese characters";
        QTest::newRow("C4C2R2") << "C4C2R2"
                                << "GB2312 => BIG5";
        QTest::newRow("p30 text") << "p30Text"
                                  << "File Transfer\n\nThis function helps you store any file format in your handheld "
                                     "device.";
        QTest::newRow("p30r1") << "p30r1"
                               << "Convert binary file/directory to PDB for storage";
        QTest::newRow("p30r2") << "p30r2"
                               << "Retrieve binary file from PDB";
        QTest::newRow("File2PDB") << "File2PDB"
                                  << "Same as file name";
        QTest::newRow("Dir2PDB") << "Dir2PDB"
                                 << "Archive them into one .ZIP file then titled it as:";
        QTest::newRow("ZIPPDBTitle") << "ZIPPDBTitle"
                                     << "Archive.zip";
        QTest::newRow("ZIPL2") << "ZIPL2"
                               << "In the directory same as origin";
        QTest::newRow("ZIPL3") << "ZIPL3"
                               << "In follow directory";
        QTest::newRow("p4") << "p4Title"
                            << "Save files to this directory";
        QTest::newRow("p6 text") << "p6Text"
                                 << "Merge\n\nThis function allows you combine all PDB files in the list into a large "
                                    "one. But this is really not a common used function, so please make sure what is "
                                    "your want before continue.";
        QTest::newRow("PDB file name") << "LMPDB"
                                       << "PDB file name";
        QTest::newRow("MPDB") << "MPDB"
                              << "Package.pdb";
        QTest::newRow("MTR1") << "MTR1"
                              << "Same as the first file";
        QTest::newRow("MTR2") << "MTR2"
                              << "New";
        QTest::newRow("MTText") << "MTText"
                                << "Untitled";
        QTest::newRow("MCC") << "MCC"
                             << "REAd";
        QTest::newRow("MCT") << "MCT"
                             << "TEXt";
        QTest::newRow("creator") << "LMCC"
                                 << "Creator ID";
        QTest::newRow("type") << "LMCT"
                              << "Type";
        QTest::newRow("MSR2") << "MSR2"
                              << "In follow directory";
        QTest::newRow("ip text") << "ipText"
                                 << "Please click on left listbox to see/modify file's information";
        QTest::newRow("ac1") << "ac1"
                             << "Resource Database";
        QTest::newRow("ac5") << "ac5"
                             << "Ok to be over";
        QTest::newRow("ac9") << "ac9"
                             << "[Reserved]";
        QTest::newRow("ac16") << "ac16"
                              << "Not closed properly";
        QTest::newRow("attributes") << "AttributesToggle"
                                    << "Attributes";
        QTest::newRow("creation") << "LDt1"
                                  << "Creation date";
        QTest::newRow("modification date") << "LDt2"
                                           << "Modification date";
        QTest::newRow("backup") << "LDt3"
                                << "Backup date";
        QTest::newRow("modification") << "Lif1"
                                      << "Modification";
        QTest::newRow("database type") << "Lif2"
                                       << "Database Type";
        QTest::newRow("creator id") << "Lif3"
                                    << "Creator ID";
        QTest::newRow("records") << "Lnr1"
                                 << "Records";
        QTest::newRow("save") << "BtnC3"
                              << "Save";
    }

    void texts() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Window w;
        QObject* object = w->findChild<QObject*>(name);
        QVERIFY2(object != nullptr, qPrintable(name));
        QCOMPARE(object->property("text").toString(), text);
    }

    void tipsTexts() {
        Window w;
        QStringList tips;
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->property("role").toString() == QLatin1String("tips")) {
                // The words as shown: "Tips:" is a link.
                QTextDocument shown;
                shown.setHtml(label->text());
                tips << shown.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n'));
            }
        }
        QCOMPARE(tips.size(), 7);
        QVERIFY(tips.contains("Tips:\nPlucker books keep the pictures, links and styles of HTML and EPUB books; zTXT "
                              "books are the smallest."));
        QVERIFY(tips.contains("Tips:\nYou can save your e-Books to anywhere you want, or install them to one user of "
                              "PalmDeskTop."));
        QVERIFY(tips.contains("Tips:\nMost of Palm e-Book reader need only CR or LF to presents a line-breaks, so you "
                              "can remove one of them for reduce file size."));
        QVERIFY(tips.contains("Tips:\nYou can translate between LF and CR."));
        QVERIFY(tips.contains("Tips:\nDisplay a Tabs(0x09) in some Palm e-Book reader may cause messy, so you can "
                              "translate it to some other symbol that easier to be recognized clearly."));
        QVERIFY(tips.contains("Tips:\nTrim means cut leading and trailing spaces. It is good for keep original formats "
                              "and reduce size."));
        QVERIFY(tips.contains("Tips:\nTransfer between two Chinese character coding method"));
    }

    void skinTexts() {
        QCOMPARE(QString(findSkinObject(1)->text), QStringLiteral("Convert|Make e-Book from TXT/HTML/DOC files"));
        QCOMPARE(QString(findSkinObject(8)->text), QStringLiteral("Website|Visit Folidex's website"));
        QCOMPARE(QString(findSkinObject(11)->text), QStringLiteral("Always on top|Make Folidex always on top"));
        QCOMPARE(QString(findSkinObject(14)->text), QStringLiteral("Minimize|Minimize Window"));
        QCOMPARE(QString(findSkinObject(13)->text), QString());
        QList<int> order;
        for (const SkinObject& object : skinObjects()) {
            order << object.id;
        }
        QCOMPARE(order, QList<int>({1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 13}));
    }

    // A radio group's choice is the number of its selected button, and reaches the options.
    void radioGroupsGiveTheOptions() {
        Window w;
        const ConversionOptions start = w->task<EbookTask>().options().conversion;
        QCOMPARE(start.removeLineBreaks, LineBreakRemoval::CarriageReturns);
        QCOMPARE(start.translateLineBreaks, LineBreakTranslation::None);
        get<QRadioButton>(*w, "f1r3")->click();
        get<QRadioButton>(*w, "F2r1")->click();
        get<QRadioButton>(*w, "f4r2")->click();
        get<QRadioButton>(*w, "f5r1")->click();
        get<QRadioButton>(*w, "F33")->click();
        const ConversionOptions c = w->task<EbookTask>().options().conversion;
        QCOMPARE(c.removeLineBreaks, LineBreakRemoval::Both);
        QCOMPARE(c.translateLineBreaks, LineBreakTranslation::LineFeedToCarriageReturn);
        QCOMPARE(c.chinese, ChineseConversion::GbToBig5);
        QCOMPARE(c.trim, SpaceTrim::Leading);
        QCOMPARE(c.tabs, TabHandling::Spaces);
    }

    void destinationRule() {
        Window w;
        QVERIFY(get<QRadioButton>(*w, "L2")->isChecked());
        QVERIFY(!get<QComboBox>(*w, "UList1")->isEnabled());
        QVERIFY(!get<QLineEdit>(*w, "Folder1")->isEnabled());
        get<QRadioButton>(*w, "L3")->click();
        QVERIFY(get<QLineEdit>(*w, "Folder1")->isEnabled());
        QVERIFY(get<QToolButton>(*w, "BtnB1")->isEnabled());
        QVERIFY(!get<QComboBox>(*w, "UList1")->isEnabled());
        get<QRadioButton>(*w, "L1")->click();
        QVERIFY(get<QComboBox>(*w, "UList1")->isEnabled());
        QVERIFY(!get<QToolButton>(*w, "BtnB1")->isEnabled());
    }

    void upDownLabels() {
        Window w;
        get<UpDown>(*w, "UD1")->stepUp();
        get<UpDown>(*w, "UD1")->stepUp();
        QCOMPARE(get<QLabel>(*w, "LF31")->text(), QStringLiteral("3"));
        for (int i = 0; i < 60; ++i) {
            get<UpDown>(*w, "UD2")->stepUp();
        }
        QCOMPARE(get<UpDown>(*w, "UD2")->position(), 50);
        QCOMPARE(get<QLabel>(*w, "LF32")->text(), QStringLiteral("50"));
    }
};

FOLIDEX_GUI_TEST(MainWindowTest);
#include "MainWindowTest.moc"
