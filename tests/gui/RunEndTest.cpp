// The ends of a run that are not a normal close: a termination signal and the session's end save
// the settings on the window's thread, and a restore request brings back a minimized window, also
// while a question is open over it.
#include "app/RunEnd.h"

#include "GuiTest.h"
#include "app/ProcessParam.h"
#include "app/QtTaskHost.h"
#include "app/SingleInstance.h"
#include "app/tasks/EbookTask.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <unistd.h>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

class RunEndTest : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalsSaveAndQuit_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void terminationSignalsSaveAndQuit() {
        QFETCH(int, number);
        Window w;
        QStringList events;
        w->saveSettings = [&] {
            QCOMPARE(QThread::currentThread(), w->thread());
            events << "save";
        };
        RunEnd end(*w.window, [&] { events << "quit"; });
        QCOMPARE(::kill(::getpid(), number), 0);
        QTRY_COMPARE(events, QStringList({"save", "quit"}));
        QVERIFY(w->runFinished());
    }

    // A signal while a task runs: no question is asked, the settings are saved and the task stops at
    // its next step.
    void terminationDuringATaskDoesNotAsk() {
        Window w;
        int saved = 0;
        w->saveSettings = [&] { ++saved; };
        bool quit = false;
        RunEnd end(*w.window, [&] { quit = true; });
        bool cancelled = false;
        w->runTask([&](QtTaskHost& host) {
            ::kill(::getpid(), SIGTERM);
            try {
                for (int i = 0; i < 1000 && !quit; ++i) {
                    QTest::qWait(5);
                    host.yield();
                }
            } catch (const TaskCancelled&) {
                cancelled = true;
                throw;
            }
        });
        QVERIFY(quit);
        QVERIFY(cancelled);
        QCOMPARE(saved, 1);
        QVERIFY(w.prompter->shown.empty());
    }

    void sessionEndSaves() {
        Window w;
        int saved = 0;
        w->saveSettings = [&] { ++saved; };
        RunEnd end(*w.window, [] {});
        end.commitData();
        QCOMPARE(saved, 1);
        // The session may be cancelled: a later close saves what changed since.
        w->show();
        QVERIFY(w->close());
        QCOMPARE(saved, 2);
    }

    // A restore request reaches a minimized window while a modal question is open over it; the
    // question stays open and in front, and the next request works as well.
    void restoreDuringAQuestion() {
        QTemporaryDir dir;
        Window w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
        SingleInstance instance(dir.filePath("Folidex"));
        QCOMPARE(instance.start(std::nullopt), SingleInstance::Role::Running);
        serveHandOvers(instance, *w.window);

        QMessageBox question(QMessageBox::Warning, "Warning", "Still some process in progress, are you sure to EXIT ?",
                             QMessageBox::Yes | QMessageBox::No, w.window.get());
        QStringList seen;
        const auto handOver = [&] {
            // Another start, from a thread of its own, while the question's loop serves the socket.
            std::thread second([&] { SingleInstance::handOver(dir.filePath("Folidex"), std::nullopt); });
            QTRY_VERIFY_WITH_TIMEOUT(!w->isMinimized(), 5000);
            second.join();
        };
        QTimer::singleShot(0, [&] {
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
            handOver();
            seen << (question.isVisible() ? "question open" : "question gone");
            w->showMinimized();
            QTRY_VERIFY(w->isMinimized());
            handOver();
            seen << (QApplication::activeModalWidget() == &question ? "question in front" : "question behind");
            question.done(QMessageBox::No);
        });
        question.exec();
        QCOMPARE(seen, QStringList({"question open", "question in front"}));
        QVERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
    }
};

FOLIDEX_GUI_TEST(RunEndTest);
#include "RunEndTest.moc"
