#include "app/SingleInstance.h"

#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace folidex::app {

namespace {

constexpr char kHandOver = 1;
constexpr char kRestore = 2;
constexpr int kHeaderBytes = 5;
constexpr int kConnectMs = 2000;
constexpr int kLockWaitMs = 3000;

// A socket file that is not ours may be a trap set by another user: never talk to it.
bool ownedByOther(const QString& path) {
    return ownedByAnotherUser(QFile::encodeName(path).toStdString());
}

void appendMessage(QByteArray& out, char kind, const QByteArray& payload) {
    const auto size = static_cast<quint32>(payload.size());
    out.append(kind);
    out.append(static_cast<char>((size >> 24) & 0xFF));
    out.append(static_cast<char>((size >> 16) & 0xFF));
    out.append(static_cast<char>((size >> 8) & 0xFF));
    out.append(static_cast<char>(size & 0xFF));
    out.append(payload);
}

quint32 lengthAt(const QByteArray& buffer) {
    const auto byte = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(buffer.at(i))); };
    return byte(1) << 24 | byte(2) << 16 | byte(3) << 8 | byte(4);
}

struct Connection {
    QByteArray buffer;
    bool handedOver = false;
};

} // namespace

SingleInstance::SingleInstance(const QString& socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath.isEmpty() ? defaultSocketPath() : socketPath) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    // In the user's own runtime folder, where no other user can take the name or plant a link.
    const std::string folder = runtimeDirectory();
    return folder.empty() ? QString()
                          : QFile::decodeName(QByteArray::fromStdString(folder)) + QStringLiteral("Folidex");
}

bool SingleInstance::isListening() const {
    return m_server != nullptr && m_server->isListening();
}

bool SingleInstance::handOver(const QString& socketPath, const std::optional<QByteArray>& argument) {
    if (ownedByOther(socketPath)) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kConnectMs)) {
        return false;
    }
    QByteArray data;
    if (argument && !argument->isEmpty()) {
        if (argument->size() <= kMaxArgumentBytes) {
            appendMessage(data, kHandOver, *argument + '\0');
        } else {
            std::fprintf(stderr, "folidex: the argument is longer than %lld bytes and is not handed over\n",
                         static_cast<long long>(kMaxArgumentBytes));
        }
    }
    appendMessage(data, kRestore, QByteArray());
    if (socket.write(data) != data.size() || !socket.waitForBytesWritten(kConnectMs)) {
        if (socket.bytesToWrite() > 0 || socket.state() != QLocalSocket::ConnectedState) {
            return false;
        }
    }
    // The running copy closes the connection once it has read the restore request; a copy that is
    // busy still finds the messages waiting, so a slow answer is no failure.
    if (socket.state() == QLocalSocket::ConnectedState) {
        socket.waitForDisconnected(kConnectionTimeoutMs);
    }
    return true;
}

SingleInstance::Role SingleInstance::start(const std::optional<QByteArray>& argument) {
    if (m_path.isEmpty()) {
        std::fprintf(stderr, "folidex: no folder of this user's own for the single copy's socket; running alone\n");
        return Role::Alone;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // only a lock whose process is gone is stale
    const bool locked = lock.tryLock(kLockWaitMs);
    if (!locked) {
        std::fprintf(stderr, "folidex: %s is held by another process; going on without it\n",
                     qPrintable(lock.error() == QLockFile::LockFailedError ? m_path + ".lock" : m_path));
    }
    if (ownedByOther(m_path)) {
        std::fprintf(stderr, "folidex: %s belongs to another user; running without a single copy\n",
                     qPrintable(m_path));
        return Role::Alone;
    }
    if (handOver(m_path, argument)) {
        return Role::HandedOver;
    }
    // Nobody answers: whatever is left at the path comes from a copy that is gone.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        std::fprintf(stderr, "folidex: cannot listen on %s: %s\n", qPrintable(m_path),
                     qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return Role::Alone;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return Role::Running;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto state = std::make_shared<Connection>();
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
        timer->start(kConnectionTimeoutMs);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, state] {
            const auto drop = [socket] {
                socket->abort();
                socket->deleteLater();
            };
            // One hand-over and one restore request at most: more bytes than that are never kept.
            constexpr qsizetype limit = 2 * kHeaderBytes + kMaxArgumentBytes + 1;
            if (state->buffer.size() + socket->bytesAvailable() > limit) {
                drop();
                return;
            }
            state->buffer.append(socket->readAll());
            // Parse every complete message; the first fault ends the connection.
            while (state->buffer.size() >= kHeaderBytes) {
                const char kind = state->buffer.at(0);
                const quint32 length = lengthAt(state->buffer);
                if (kind == kHandOver) {
                    if (state->handedOver || length == 0 || length > quint32(kMaxArgumentBytes) + 1) {
                        drop();
                        return;
                    }
                    if (state->buffer.size() < kHeaderBytes + qsizetype(length)) {
                        return;
                    }
                    QByteArray argument = state->buffer.mid(kHeaderBytes, qsizetype(length));
                    state->buffer.remove(0, kHeaderBytes + qsizetype(length));
                    state->handedOver = true;
                    const qsizetype zero = argument.indexOf('\0');
                    if (zero >= 0) {
                        argument.truncate(zero);
                    }
                    if (!argument.isEmpty()) {
                        // Queued, so a box the argument may open never holds this connection open.
                        QMetaObject::invokeMethod(
                            this, [this, argument] { emit argumentReceived(argument); }, Qt::QueuedConnection);
                    }
                } else if (kind == kRestore && length == 0) {
                    state->buffer.remove(0, kHeaderBytes);
                    if (!state->buffer.isEmpty()) {
                        drop();
                    } else {
                        socket->disconnectFromServer();
                    }
                    QMetaObject::invokeMethod(
                        this, [this] { emit restoreRequested(); }, Qt::QueuedConnection);
                    return;
                } else {
                    drop();
                    return;
                }
            }
        });
        if (socket->bytesAvailable() > 0) {
            emit socket->readyRead();
        }
    }
}

} // namespace folidex::app
