/*
 * Turns termination signals, a session's commit request and the application's quitting into calls
 * on the main window. A signal travels from the handler through g_pipe to the notifier and on to
 * signalArrived, so the window is touched only from the event loop.
 */
#include "app/RunEnd.h"

#include "app/MainWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace folidex::app {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Global because a signal handler gets no object; -1 means that no RunEnd is watching.
int g_pipe[2] = {-1, -1};

// Runs between any two instructions of the program, so it calls only write, which is allowed
// there, and puts errno back for the interrupted code.
extern "C" void writeSignalNumber(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // Non-blocking: a full pipe already holds a request to end, so a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

RunEnd::RunEnd(MainWindow& window, std::function<void()> quit)
    : QObject(&window), m_window(window), m_quit(std::move(quit)) {
    if (!m_quit) {
        m_quit = [] { QCoreApplication::exit(0); };
    }
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RunEnd::signalArrived);
        struct sigaction action = {};
        action.sa_handler = writeSignalNumber;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int number : kSignals) {
            ::sigaction(number, &action, nullptr);
        }
    } else {
        std::perror("folidex: termination signals are not watched");
    }
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { commitData(); });
    }
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_window.runFinished()) {
            m_window.finishRun();
        }
    });
}

RunEnd::~RunEnd() {
    // Without a notifier this object installed no handlers, so it must not reset another's.
    if (m_notifier == nullptr) {
        return;
    }
    // Default handlers return before the pipe closes, so no handler writes to a closed descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals) {
        ::sigaction(number, &action, nullptr);
    }
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void RunEnd::commitData() {
    m_window.finishRun();
}

void RunEnd::signalArrived() {
    unsigned char bytes[16];
    // Empties the pipe, so several signals end the run once; the non-blocking read fails when
    // nothing is left.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_window.endRunNow();
    m_quit();
}

} // namespace folidex::app
