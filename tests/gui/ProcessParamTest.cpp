// The argument of a start or a hand-over: a second real folidex hands over a list file or "Q" to
// this process's window, also while a task runs; "S"; arguments that cannot be read.
#include "app/ProcessParam.h"

#include "GuiTest.h"
#include "app/QtTaskHost.h"
#include "app/QuickEdit.h"
#include "app/QuickEditPage.h"
#include "app/SingleInstance.h"
#include "app/SkinWidget.h"
#include "app/SourceList.h"
#include "app/tasks/EbookTask.h"
#include "app/tasks/HeaderTask.h"
#include "app/tasks/StoreTask.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <sys/stat.h>
#include <unistd.h>

using namespace folidex;
using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QString listFilePath(char digit) {
    static int serial = 0;
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1Folidex%2%3.temp").arg(digit).arg(getpid()).arg(++serial));
}

QString writeList(const QString& path, const QStringList& lines, const QByteArray& end = "\r\n") {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const QString& line : lines) {
            file.write(QFile::encodeName(line) + end);
        }
    }
    return path;
}

} // namespace

class ProcessParamTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_runtime;
    QTemporaryDir m_files;

    // This process plays the running copy: its window serves the socket the second start finds.
    struct RunningCopy {
        Window window;
        SingleInstance instance;
        explicit RunningCopy(const QString& socketPath) : instance(socketPath) {
            QCOMPARE(instance.start(std::nullopt), SingleInstance::Role::Running);
            serveHandOvers(instance, *window.window);
        }
    };

    // Starts folidex with the argument as a second start; it must end by itself with status 0.
    void secondStart(QProcess& process, const QString& argument) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        env.insert("XDG_DATA_HOME", m_runtime.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_runtime.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FOLIDEX_REGISTRY", m_runtime.filePath("registry.reg"));
        process.setProcessEnvironment(env);
        // A copy of the program, so that a start that failed to hand over and ran its first-run
        // setup would write nowhere but here.
        const QString program = m_runtime.filePath("program/folidex");
        if (!QFileInfo::exists(program)) {
            QDir(m_runtime.path()).mkpath("program");
            QFile::copy(QCoreApplication::applicationDirPath() + "/folidex", program);
        }
        process.start(program, {argument});
    }

    QString socketPath() const { return m_runtime.filePath("Folidex"); }

private slots:
    void handOverFromASecondStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("e-book list") << "0";
        QTest::newRow("storage list") << "1";
        QTest::newRow("Q while minimized") << "Q";
    }

    void handOverFromASecondStart() {
        QFETCH(QString, kind);
        RunningCopy copy(socketPath());
        MainWindow& w = *copy.window.window;
        w.show();
        const QString a = writeFile(m_files, "a.txt", "a");
        const QString b = writeFile(m_files, "b.txt", "b");
        QDir(m_files.path()).mkpath("dir");
        QString argument = kind;
        if (kind == "0") {
            argument = writeList(listFilePath('0'), {a, m_files.filePath("missing.txt"), b});
        } else if (kind == "1") {
            argument = writeList(listFilePath('1'), {m_files.filePath("dir")});
        } else {
            QApplication::clipboard()->setText("from the clipboard");
            w.showMinimized();
        }

        QProcess second;
        secondStart(second, argument);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTest::qWait(20);

        if (kind == "0") {
            QCOMPARE(w.sourceList().captions(), QStringList({a, b}));
            QCOMPARE(int(w.activeTask()), 1);
            QCOMPARE(w.task(TaskId::Ebook).pages()->currentIndex(), 2);
            QVERIFY(w.skin().isPressed(1));
        } else if (kind == "1") {
            QCOMPARE(w.sourceList().captions(), QStringList({m_files.filePath("dir") + "/*.*"}));
            QCOMPARE(int(w.activeTask()), 3);
            QVERIFY(!w.task(TaskId::Store).pages()->isHidden());
            QCOMPARE(w.task(TaskId::Store).pages()->currentIndex(), 0);
            QVERIFY(w.skin().isPressed(3));
        } else {
            QCOMPARE(w.task<EbookTask>().editor().MEdit->toPlainText(), QStringLiteral("from the clipboard"));
            QCOMPARE(int(w.activeTask()), 1);
            QCOMPARE(w.task(TaskId::Ebook).pages()->currentIndex(), 1);
            QVERIFY(get<QRadioButton>(w, "p1r2")->isChecked());
            QVERIFY(!w.isMinimized());
        }
        QVERIFY(!QFileInfo::exists(argument));
        QVERIFY(copy.window.prompter->shown.empty());
    }

    // A hand-over that arrives while a task runs fills the list at once; the task goes on.
    void handOverWhileATaskRuns() {
        RunningCopy copy(socketPath());
        MainWindow& w = *copy.window.window;
        const QString a = writeFile(m_files, "during.txt", "a");
        const QString list = writeList(listFilePath('0'), {a});
        QProcess second;
        int seenWhileBusy = 0;
        w.runTask([&](QtTaskHost& host) {
            secondStart(second, list);
            QElapsedTimer timer;
            timer.start();
            while (w.sourceList().count() == 0 && timer.elapsed() < 15000) {
                host.yield();
                QThread::msleep(2);
            }
            if (w.busy()) {
                seenWhileBusy = w.sourceList().count();
            }
        });
        QCOMPARE(seenWhileBusy, 1);
        QCOMPARE(w.task(TaskId::Ebook).pages()->currentIndex(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.exitCode(), 0);
    }

    void listFileLines_data() {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR") << QByteArray("\r");
    }

    void listFileLines() {
        QFETCH(QByteArray, end);
        Window w;
        const QString a = writeFile(m_files, "a.txt", "a");
        const QString b = writeFile(m_files, "b.txt", "b");
        w->sourceList().AddF(a);
        ProcessParam(*w.window, writeList(listFilePath('0'), {b, a, "", b}, end));
        QCOMPARE(w->sourceList().captions(), QStringList({a, b}));
    }

    // The desktop's "Open with" (list files of verb 2): the databases' type and creator choose the page.
    void openByKind_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("task"); // 0: the header page
        QTest::newRow("two e-books") << QStringList{"TEXtREAd", "TEXtREAd"} << 2;
        QTest::newRow("a stored file") << QStringList{"FileZerk"} << 4;
        QTest::newRow("a zTXT and a TealDoc book") << QStringList{"zTXTGPlm", "TEXtTlDc"} << 2;
        QTest::newRow("eReader, Plucker and MOBI books") << QStringList{"PNRdPPrs", "DataPlkr", "BOOKMOBI"} << 2;
        QTest::newRow("another database") << QStringList{"ToGoToGo"} << 0;
        QTest::newRow("an e-book and a stored file") << QStringList{"TEXtREAd", "FileZerk"} << 0;
        // A book or document by its name, whatever its bytes: an EPUB is a ZIP, not a database.
        QTest::newRow("an EPUB book and a document") << QStringList{"book.epub", "letter.docx"} << 1;
        QTest::newRow("an EPUB book and an e-book") << QStringList{"book.epub", "TEXtREAd"} << 0;
    }

    void openByKind() {
        QFETCH(QStringList, kinds);
        QFETCH(int, task);
        Window w;
        QStringList paths;
        QString firstDatabase;
        for (const QString& kind : kinds) {
            // A named book or document carries an e-book's type and creator: its name decides.
            const bool named = kind.contains(QLatin1Char('.'));
            // A header, one record entry and a record 0 of a DocHeader's 16 bytes.
            QByteArray header(78 + 8 + 16, '\0');
            header.replace(0, 5, "Title");
            header.replace(60, 8, named ? QByteArray("TEXtREAd") : kind.toLatin1());
            header[77] = 1;
            header[81] = 78 + 8;
            paths.append(writeFile(m_files, named ? kind : QStringLiteral("db%1.prc").arg(paths.size()), header));
            if (!named && firstDatabase.isEmpty()) {
                firstDatabase = paths.last();
            }
        }
        const QString list = writeList(listFilePath('2'), paths);
        ProcessParam(*w.window, list);
        QCOMPARE(w->sourceList().captions(), paths);
        QVERIFY(!QFileInfo::exists(list));
        QVERIFY(w.prompter->shown.empty());
        if (task == 0) {
            QVERIFY(!w->task(TaskId::Header).pages()->isHidden());
            QCOMPARE(w->task<HeaderTask>().shownPath(), firstDatabase);
            QCOMPARE(get<QLineEdit>(*w, "NewTitle")->text(), QStringLiteral("Title"));
        } else {
            QVERIFY(w->task(TaskId::Header).pages()->isHidden());
            QCOMPARE(int(w->activeTask()), task);
            if (task == 1) {
                QCOMPARE(w->task(TaskId::Ebook).pages()->currentIndex(), 2); // "Save files to"
            }
        }
    }

    // What cannot be read as a list never holds the window: an error box and nothing else changes.
    void unreadableArguments_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing, lower-case q") << "q";
        QTest::newRow("directory") << "directory";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("huge file") << "huge";
    }

    void unreadableArguments() {
        QFETCH(QString, kind);
        QString path = kind;
        if (kind == "directory") {
            path = m_files.path();
        } else if (kind == "pipe") {
            path = m_files.filePath("0Folidex1.temp");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "huge") {
            path = m_files.filePath("0Folidex2.temp");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(kMaxListFileBytes + 1));
        }
        Window w;
        ProcessParam(*w.window, path);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].kind, PromptKind::Error);
        QCOMPARE(w.prompter->shown[0].text, "Cannot open file " + path);
        QCOMPARE(int(w->activeTask()), 0);
        QCOMPARE(w->sourceList().count(), 0);
        if (kind != "q") {
            QVERIFY(QFileInfo::exists(path));
        }
        QFile::remove(path);
    }

    void setup() {
        Window w;
        int setups = 0;
        w->setupFirst = [&setups] { ++setups; };
        const QString folder = programFolder();
        QVERIFY(folder.endsWith('/'));
        for (const char* name : {"regsvr32.exe", "reg.bat"}) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ProcessParam(*w.window, "S");
        QCOMPARE(setups, 1);
        QCOMPARE(w.prompter->shown.size(), std::size_t(1));
        QCOMPARE(w.prompter->shown[0].text, QStringLiteral("Setup for first run complete."));
        QCOMPARE(w.prompter->shown[0].caption, QStringLiteral("Setup complete"));
        QVERIFY(!QFileInfo::exists(folder + "regsvr32.exe"));
        QVERIFY(!QFileInfo::exists(folder + "reg.bat"));
    }
};

FOLIDEX_GUI_TEST(ProcessParamTest);
#include "ProcessParamTest.moc"
