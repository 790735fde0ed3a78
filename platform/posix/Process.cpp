#include "platform/Process.h"

#include "platform/Cleanup.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string_view>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace folidex {
namespace {

using SteadyClock = std::chrono::steady_clock;

class Pipe {
public:
    Pipe() {
        if (::pipe2(m_fd, O_CLOEXEC) != 0)
            m_fd[0] = m_fd[1] = -1;
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool valid() const { return m_fd[0] >= 0; }
    int readEnd() const { return m_fd[0]; }
    int writeEnd() const { return m_fd[1]; }
    void closeRead() { closeOne(m_fd[0]); }
    void closeWrite() { closeOne(m_fd[1]); }

private:
    static void closeOne(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int m_fd[2];
};

// The spawn attributes: a process group of its own (so it can be killed with all it starts), no
// blocked signals, and the usual dispositions for those a parent often changes.
class SpawnSetup {
public:
    SpawnSetup(int outputFd) {
        posix_spawnattr_init(&m_attr);
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&m_attr, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attr, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&m_attr, &defaults);
        posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&m_actions, outputFd, 2);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&m_attr);
        posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    const posix_spawnattr_t* attr() const { return &m_attr; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
};

// True once the child has ended. It stays a zombie (WNOWAIT), so its id, which is also its
// process group's, cannot be taken by another process before the group is killed.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    for (;;) {
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
            return info.si_pid == pid;
        if (errno != EINTR)
            return true; // not our child any more: nothing to wait for
    }
}

void keep(std::string& output, const char* data, std::size_t n, std::size_t limit) {
    if (output.size() < limit)
        output.append(data, std::min(n, limit - output.size()));
}

// Reads what the pipe holds now; false at its end.
bool drain(int fd, std::string& output, std::size_t limit) {
    char buffer[4096];
    for (;;) {
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) {
            keep(output, buffer, static_cast<std::size_t>(r), limit);
            continue;
        }
        if (r == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

} // namespace

std::string ProcessResult::describe() const {
    switch (outcome) {
    case Outcome::Exited:
        return "exit status " + std::to_string(exitCode);
    case Outcome::Signalled:
        return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    case Outcome::TimedOut:
        return "did not finish within its time limit and was stopped";
    case Outcome::NotStarted:
        break;
    }
    return "could not be started (" + startError + ")";
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    ProcessResult result;
    Pipe pipe;
    if (!pipe.valid()) {
        result.startError = std::strerror(errno);
        return result;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The inherited environment with the given variables replaced or added.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const bool replaced = std::any_of(options.environment.begin(), options.environment.end(), [&](const auto& v) {
            return entry.size() > v.first.size() && entry.substr(0, v.first.size()) == v.first &&
                   entry[v.first.size()] == '=';
        });
        if (!replaced)
            environment.emplace_back(entry);
    }
    for (const auto& [name, value] : options.environment)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    ProcessGroupRegistration group;
    {
        // Started and registered in one step that no interruption cuts in two, so that an
        // interrupted run ends the program and all it started.
        const posix::InterruptionDeferred deferred;
        SpawnSetup setup(pipe.writeEnd());
        // posix_spawnp reports a program that cannot be executed as its result, not as a child
        // that exits with 127.
        const int error = program.empty() ? ENOENT
                                          : ::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(),
                                                           argv.data(), envp.data());
        if (error != 0) {
            result.startError = std::strerror(error);
            return result;
        }
        group = ProcessGroupRegistration(pid);
    }
    killPoint("process started");
    pipe.closeWrite();
    ::fcntl(pipe.readEnd(), F_SETFL, ::fcntl(pipe.readEnd(), F_GETFL) | O_NONBLOCK);

    const auto deadline = SteadyClock::now() + options.timeout;
    bool pipeOpen = true;
    bool timedOut = false;
    std::chrono::milliseconds nap(1);
    for (;;) {
        if (hasEnded(pid))
            break;
        const auto now = SteadyClock::now();
        if (now >= deadline) {
            timedOut = true;
            break;
        }
        // Wake for output at once; otherwise look at the child again soon (a little less often
        // the longer it runs).
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        const int wait =
            static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(std::min(nap, left).count(), 1, 50));
        nap = std::min(nap * 2, std::chrono::milliseconds(50));
        pollfd p{pipe.readEnd(), POLLIN, 0};
        const int ready = ::poll(pipeOpen ? &p : nullptr, pipeOpen ? 1 : 0, wait);
        if (ready > 0 && pipeOpen) {
            pipeOpen = drain(pipe.readEnd(), result.output, options.outputLimit);
            if (pipeOpen)
                nap = std::chrono::milliseconds(1);
        }
    }
    // Whatever it started and left behind in its group goes with it.
    ::kill(-pid, SIGKILL);
    group.release(); // while the child, not yet reaped, still holds its id
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (pipeOpen)
        drain(pipe.readEnd(), result.output, options.outputLimit);

    if (timedOut) {
        result.outcome = ProcessResult::Outcome::TimedOut;
    } else if (reaped != pid) {
        // Reaped elsewhere (SIGCHLD ignored): it ended, how is unknown, so it is no success.
        result.outcome = ProcessResult::Outcome::Exited;
    } else if (WIFEXITED(status)) {
        result.outcome = ProcessResult::Outcome::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.outcome = ProcessResult::Outcome::Signalled;
        result.signal = WTERMSIG(status);
    }
    return result;
}

} // namespace folidex
