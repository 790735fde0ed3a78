// One running copy per user: the hand-over on the socket, what the running copy drops, a socket left
// by a crash, and real folidex processes started one after the other.
#include "app/SingleInstance.h"

#include "GuiTest.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace folidex::app;
using namespace folidex::app::test;

namespace {

QByteArray message(char kind, const QByteArray& payload, quint32 length) {
    QByteArray out(1, kind);
    out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
    return out + payload;
}

QByteArray message(char kind, const QByteArray& payload) {
    return message(kind, payload, quint32(payload.size()));
}

// What a running copy heard, in order: "arg:<bytes>" and "restore".
struct Heard {
    QStringList events;
    explicit Heard(SingleInstance& instance) {
        QObject::connect(&instance, &SingleInstance::argumentReceived,
                         [this](const QByteArray& a) { events << "arg:" + QString::fromLatin1(a); });
        QObject::connect(&instance, &SingleInstance::restoreRequested, [this] { events << "restore"; });
    }
};

// Runs a blocking call on a thread of its own while this thread serves the socket.
template <typename F, typename R> void whileServing(F call, R& result) {
    std::atomic<bool> done = false;
    std::thread thread([&] {
        result = call();
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 15000);
    thread.join();
    QTest::qWait(20); // the queued signals
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString socketPath() const { return m_dir.filePath("Folidex"); }

    // A copy of the program in a folder of its own: its first-run setup writes there and into
    // redirected user folders, never beside the build or into the user's home.
    QString folidexProgram() const {
        const QString copy = m_dir.filePath("program/folidex");
        if (!QFileInfo::exists(copy)) {
            QDir(m_dir.path()).mkpath("program");
            QFile::copy(QCoreApplication::applicationDirPath() + "/folidex", copy);
        }
        return copy;
    }

    QProcessEnvironment childEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FOLIDEX_REGISTRY", m_dir.filePath("registry.reg"));
        return env;
    }

private slots:
    void handOverReachesTheRunningCopy_data() {
        QTest::addColumn<bool>("withArgument");
        QTest::newRow("argument") << true;
        QTest::newRow("no argument") << false;
    }

    void handOverReachesTheRunningCopy() {
        QFETCH(bool, withArgument);
        SingleInstance running(socketPath());
        QCOMPARE(running.start(std::nullopt), SingleInstance::Role::Running);
        Heard heard(running);
        const std::optional<QByteArray> argument =
            withArgument ? std::optional<QByteArray>("/tmp/0Folidex3.temp") : std::nullopt;
        auto role = SingleInstance::Role::Alone;
        whileServing(
            [&] {
                SingleInstance second(socketPath());
                return second.start(argument);
            },
            role);
        QCOMPARE(role, SingleInstance::Role::HandedOver);
        QCOMPARE(heard.events,
                 withArgument ? QStringList({"arg:/tmp/0Folidex3.temp", "restore"}) : QStringList({"restore"}));
    }

    void socketIsTheUsersAlone() {
        SingleInstance running(socketPath());
        QCOMPARE(running.start(std::nullopt), SingleInstance::Role::Running);
        const QFileInfo info(socketPath());
        QVERIFY(info.exists());
        QCOMPARE(info.ownerId(), uint(::getuid()));
        const auto others =
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(info.permissions() & others, QFileDevice::Permissions());
    }

    // A crashed copy leaves its socket file; nobody answers on it, so the next start listens there.
    void staleSocketIsTakenOver() {
        const QByteArray path = QFile::encodeName(socketPath());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(socketPath()));

        SingleInstance next(socketPath());
        QCOMPARE(next.start(QByteArray("ignored")), SingleInstance::Role::Running);
        Heard heard(next);
        bool handed = false;
        whileServing([&] { return SingleInstance::handOver(socketPath(), QByteArray("later")); }, handed);
        QVERIFY(handed);
        QCOMPARE(heard.events, QStringList({"arg:later", "restore"}));
    }

    void whatTheRunningCopyTakes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("heard");
        const QByteArray restore = message(2, {});
        QTest::newRow("argument cut at its zero byte")
            << message(1, QByteArray("ab\0cd\0", 6)) + restore << QStringList({"arg:ab", "restore"});
        QTest::newRow("argument without a zero byte")
            << message(1, "ab") + restore << QStringList({"arg:ab", "restore"});
        QTest::newRow("empty argument") << message(1, QByteArray(1, '\0')) + restore << QStringList({"restore"});
        QTest::newRow("second hand-over dropped")
            << message(1, QByteArray("one\0", 4)) + message(1, QByteArray("two\0", 4)) + restore
            << QStringList({"arg:one"});
        QTest::newRow("announced length beyond the bound") << message(1, "x", 0x7FFFFFFF) << QStringList();
        QTest::newRow("argument beyond the bound")
            << message(1, QByteArray(SingleInstance::kMaxArgumentBytes + 1, 'a') + '\0') + restore << QStringList();
        QTest::newRow("argument at the bound")
            << message(1, QByteArray(SingleInstance::kMaxArgumentBytes, 'a') + '\0') + restore
            << QStringList({"arg:" + QString(SingleInstance::kMaxArgumentBytes, 'a'), "restore"});
        QTest::newRow("unknown kind") << message(3, "abc") + restore << QStringList();
        QTest::newRow("restore with bytes") << message(2, "x") << QStringList();
        QTest::newRow("anything after the restore request")
            << restore + message(1, QByteArray("late\0", 5)) << QStringList({"restore"});
        QTest::newRow("a flood") << QByteArray(4 * SingleInstance::kMaxArgumentBytes, '\1') << QStringList();
    }

    void whatTheRunningCopyTakes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, heard);
        SingleInstance running(socketPath());
        QCOMPARE(running.start(std::nullopt), SingleInstance::Role::Running);
        Heard events(running);
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(2000));
        client.write(bytes);
        // The running copy ends every connection: after the restore request, or on the first fault.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 4000);
        QTest::qWait(20);
        QCOMPARE(events.events, heard);
    }

    // Real programs: the first start runs, a second hands over its list file and ends with 0, a copy
    // killed without cleaning up leaves a socket that the next start takes over.
    void twoPrograms() {
        QVERIFY(QFileInfo(folidexProgram()).isExecutable());
        QProcess first;
        first.setProcessEnvironment(childEnvironment());
        first.start(folidexProgram(), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 10000);
        // Its start-up ran the first-run setup, which marks it as done for this user, in the user's own
        // data folder, and writes nothing beside the program.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_dir.filePath("data/folidex/Folidex.htm")), 10000);
        QVERIFY(!QFileInfo::exists(m_dir.filePath("program/Folidex.htm")));

        QTemporaryDir files;
        const QString book = writeFile(files, "book.txt", "text");
        const QString list = QDir(QDir::tempPath()).filePath(QStringLiteral("0Folidex%1.temp").arg(getpid()));
        QFile listFile(list);
        QVERIFY(listFile.open(QIODevice::WriteOnly));
        listFile.write(QFile::encodeName(book) + "\r\n");
        listFile.close();

        QProcess second;
        second.setProcessEnvironment(childEnvironment());
        second.start(folidexProgram(), {list});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The running copy read the list and, as it is a hand-over list, deleted it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(list), 10000);
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        QVERIFY(first.waitForFinished());
        QVERIFY(QFileInfo::exists(socketPath()));
        QProcess next;
        next.setProcessEnvironment(childEnvironment());
        next.start(folidexProgram(), {});
        QVERIFY(next.waitForStarted());
        QVERIFY(!next.waitForFinished(1500)); // it runs: it became the running copy
        QProcess third;
        third.setProcessEnvironment(childEnvironment());
        third.start(folidexProgram(), {});
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished();
    }
};

FOLIDEX_GUI_TEST(SingleInstanceTest);
#include "SingleInstanceTest.moc"
