#include "platform/Cleanup.h"

#include "core/Error.h"
#include "platform/posix/PosixSupport.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace folidex {

namespace {

// The table the handler reads. A slot holds null (free), kClaimed (being filled), kTaken (its path
// is being removed, or was, by the handler) or the registered path, a copy owned by the slot. Only
// the registrant frees a slot, so a slot never changes hands under the handler.
constexpr int kSlots = 1024;
char g_claimedMark, g_takenMark;
char* const kClaimed = &g_claimedMark;
char* const kTaken = &g_takenMark;
std::atomic<char*> g_paths[kSlots];
std::atomic<unsigned char> g_kinds[kSlots];

std::atomic<int> g_deferredSections{0};
std::atomic<bool> g_terminating{false};

bool isPath(const char* p) {
    return p != nullptr && p != kClaimed && p != kTaken;
}

// The process groups the handler ends: 0 marks a free slot.
constexpr int kGroups = 64;
std::atomic<long> g_groups[kGroups];

// How deep removeTree goes below a registered folder: each level takes a small buffer of the stack.
constexpr int kTreeDepth = 24;

// Removes everything inside the folder open at fd, by system calls alone (async-signal-safe): the
// folder is read with getdents64 into a buffer on the stack, files and links are unlinked (a link is
// never followed) and folders emptied the same way, depth levels down at most, then removed.
void removeTree(int fd, int depth) {
    alignas(8) char buffer[1024];
    // Entries removed while the folder is read can move others past the reading position, so it
    // is read again until a pass finds nothing left to remove.
    for (int pass = 0; pass < 16; ++pass) {
        bool removed = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name
                unsigned short length;
                std::memcpy(&length, buffer + at + 16, sizeof length);
                const unsigned char type = static_cast<unsigned char>(buffer[at + 18]);
                const char* name = buffer + at + 19;
                at += length;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                    continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if ((type != DT_DIR && type != DT_UNKNOWN) || depth <= 0)
                    continue;
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0) {
                    removeTree(sub, depth - 1);
                    ::close(sub);
                }
                if (::unlinkat(fd, name, AT_REMOVEDIR) == 0)
                    removed = true;
            }
        }
        if (!removed)
            break;
    }
}

void removeFolder(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        removeTree(fd, kTreeDepth);
        ::close(fd);
    }
    ::rmdir(path);
}

void endProcessGroups() {
    for (std::atomic<long>& slot : g_groups) {
        const long group = slot.exchange(0, std::memory_order_acq_rel);
        if (group > 0)
            ::kill(static_cast<pid_t>(-group), SIGKILL);
    }
}

void removeAll(CleanupKind which) {
    for (int i = 0; i < kSlots; ++i) {
        char* p = g_paths[i].load(std::memory_order_acquire);
        if (!isPath(p) || g_kinds[i].load(std::memory_order_relaxed) != static_cast<unsigned char>(which))
            continue;
        if (!g_paths[i].compare_exchange_strong(p, kTaken, std::memory_order_acq_rel))
            continue; // deregistered meanwhile
        if (which == CleanupKind::File)
            ::unlink(p);
        else
            removeFolder(p);
        // p stays allocated: freeing is not safe here, and the registrant sees kTaken.
    }
}

void onInterruption(int signal) {
    const int savedErrno = errno;
    g_terminating.store(true);
    // A step that makes a path and registers it runs to its end first (it holds these signals back
    // in its own thread, so this runs on another). Bounded, should such a step hang.
    for (int waited = 0; g_deferredSections.load() > 0 && waited < 2000; ++waited) {
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
    removeRegisteredPaths();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    sigset_t self;
    ::sigemptyset(&self);
    ::sigaddset(&self, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &self, nullptr);
    ::raise(signal);
    errno = savedErrno;
    ::_exit(128 + signal); // only should the signal not end the process
}

sigset_t interruptionSignals() {
    sigset_t set;
    ::sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaddset(&set, s);
    return set;
}

} // namespace

CleanupRegistration::CleanupRegistration(const std::string& path, CleanupKind kind) {
    const std::size_t n = path.size() + 1;
    char* copy = new char[n];
    std::memcpy(copy, path.c_str(), n);
    for (int i = 0; i < kSlots; ++i) {
        char* expected = nullptr;
        if (g_paths[i].compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) {
            g_kinds[i].store(static_cast<unsigned char>(kind), std::memory_order_relaxed);
            g_paths[i].store(copy, std::memory_order_release);
            m_slot = i;
            return;
        }
    }
    delete[] copy;
    throw Error("Cannot keep track of the temporary file \"" + path + "\": too many temporary files at once");
}

void CleanupRegistration::release() noexcept {
    if (m_slot < 0)
        return;
    char* p = g_paths[m_slot].exchange(nullptr, std::memory_order_acq_rel);
    if (isPath(p))
        delete[] p;
    m_slot = -1;
}

ProcessGroupRegistration::ProcessGroupRegistration(long group) noexcept {
    if (group <= 0)
        return;
    for (int i = 0; i < kGroups; ++i) {
        long expected = 0;
        if (g_groups[i].compare_exchange_strong(expected, group, std::memory_order_acq_rel)) {
            m_slot = i;
            m_group = group;
            return;
        }
    }
}

void ProcessGroupRegistration::release() noexcept {
    if (m_slot >= 0) {
        // Only its own group: the handler may have taken it, and the slot been given to another.
        long mine = m_group;
        g_groups[m_slot].compare_exchange_strong(mine, 0, std::memory_order_acq_rel);
    }
    m_slot = -1;
}

void removeRegisteredPaths() noexcept {
    // The converters first, so that nothing writes into a folder while it is removed; then files,
    // so that a folder is removed once what was registered inside it is gone.
    endProcessGroups();
    removeAll(CleanupKind::File);
    removeAll(CleanupKind::Folder);
}

void endProcessAtOnce() noexcept {
    ::kill(::getpid(), SIGKILL);
    ::_exit(128 + SIGKILL); // only should the signal not end the process
}

void installInterruptCleanup() {
    const sigset_t all = interruptionSignals();
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue; // started to ignore it (nohup): leave it so
        struct sigaction action {};
        action.sa_handler = onInterruption;
        action.sa_mask = all; // one cleanup at a time
        ::sigaction(s, &action, nullptr);
    }
}

namespace posix {

InterruptionDeferred::InterruptionDeferred() {
    const sigset_t block = interruptionSignals();
    ::pthread_sigmask(SIG_BLOCK, &block, &m_saved);
    // Once the handler has begun, no new step starts: it would make a path after the cleanup. Counted
    // first, then checked, so that either the handler waits for this step or the step sees it.
    for (;;) {
        g_deferredSections.fetch_add(1);
        if (!g_terminating.load())
            break;
        g_deferredSections.fetch_sub(1);
        const timespec ms{0, 1000000};
        ::nanosleep(&ms, nullptr);
    }
}

InterruptionDeferred::~InterruptionDeferred() {
    g_deferredSections.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
}

} // namespace posix

} // namespace folidex
