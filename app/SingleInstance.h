#pragma once
// One running copy per user. The running copy listens on a local socket named after the program; a
// later start connects to it, hands over its first argument and asks it to come to the front, then
// ends without a window.
//
// Where the socket lives: "Folidex" in the user's own runtime folder (runtimeDirectory():
// $XDG_RUNTIME_DIR, else a folder of mode 0700 that is the user's); without one the copy runs alone.
// The socket is usable by its user alone. A start refuses to talk to a socket file that belongs to
// somebody else.
//
// What travels on a connection, in this order, each message a kind byte, a 4-byte big-endian length
// and that many bytes:
//   kind 1, the hand-over: the argument's bytes followed by one zero byte (only when there is an
//           argument);
//   kind 2, the restore request: no bytes.
// The receiver takes the argument as the bytes up to the first zero byte. A connection carries at most
// one hand-over of at most kMaxArgumentBytes and one restore request; a message of another kind, a
// longer one, a second hand-over or anything after the restore request ends the connection and is
// dropped, as is a connection that stays silent or half-sent for kConnectionTimeoutMs.
//
// Finding and becoming the running copy happens under a lock file beside the socket, so two copies
// started together never both listen. A socket left behind by a crashed copy (nobody answers) is
// removed and the new copy listens in its place.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace folidex::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Running,    // this copy listens now and receives the hand-overs of later starts
        HandedOver, // another copy runs and has been handed the argument: end now
        Alone,      // no running copy could be reached or made (no socket possible): run without one
    };

    static constexpr qsizetype kMaxArgumentBytes = 32 * 1024;
    static constexpr int kConnectionTimeoutMs = 5000;

    // socketPath: the full path of the socket; empty: defaultSocketPath().
    explicit SingleInstance(const QString& socketPath = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketPath();
    QString socketPath() const { return m_path; }

    // Finds a running copy and hands it the argument (when given) and the restore request, or becomes
    // the running copy. Waits at most a few seconds for a running copy that does not read.
    Role start(const std::optional<QByteArray>& argument);

    // Only the sending half of start(): true when a running copy took the messages.
    static bool handOver(const QString& socketPath, const std::optional<QByteArray>& argument);

    bool isListening() const;

signals:
    // A hand-over's argument, non-empty, in the sender's bytes (file-name encoding).
    void argumentReceived(const QByteArray& argument);
    void restoreRequested();

private:
    void acceptConnections();

    QString m_path;
    QLocalServer* m_server = nullptr;
};

} // namespace folidex::app
