#pragma once
// The ends of a run besides a normal close, each brought to MainWindow::finishRun on the window's
// thread before the program ends:
//   SIGTERM, SIGHUP and SIGINT: the handler only writes the signal's number into a pipe; a socket
//     notifier reads it in the event loop, which ends the run without asking (a running task stops at
//     its next step) and then calls the quit action;
//   the end of the desktop session: Qt's session manager asks the program to commit its data, and the
//     settings are saved then, while the session may still be cancelled;
//   the application quitting for any other reason (the last window gone, "S") with the run not yet
//     finished.
// One RunEnd at a time per process; its destructor puts the default signal handlers back.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace folidex::app {

class MainWindow;

class RunEnd : public QObject {
    Q_OBJECT
public:
    // quit: what ends the event loop after a termination signal; null: QCoreApplication::exit(0).
    explicit RunEnd(MainWindow& window, std::function<void()> quit = nullptr);
    ~RunEnd() override;

    // The session manager's commit request, without the manager: the settings are saved.
    void commitData();

private:
    void signalArrived();

    MainWindow& m_window;
    std::function<void()> m_quit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace folidex::app
