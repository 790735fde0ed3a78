#include "platform/PrivateFolder.h"

#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace folidex {

namespace {

// The temporary folder is swept of a dead run's private folders once per process, before the first
// folder of this one is made there.
void sweepOnce(const std::string& base) {
    static std::mutex mutex;
    static pid_t sweeper = 0;
    static std::string swept;
    {
        std::lock_guard lock(mutex);
        if (sweeper == ::getpid() && swept == base)
            return;
        sweeper = ::getpid();
        swept = base;
    }
    removeStalePrivateFolders(base);
}

// Ends the processes of this user whose environment names a path inside folder (ending in the
// separator): a converter started with its temporary folder there, and whatever it started, which a
// killed run could not end itself and which would go on writing into the folder.
void endProcessesWorkingIn(const std::string& folder) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    const pid_t self = ::getpid();
    std::string environment;
    std::vector<pid_t> ended;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        struct stat st {};
        if (pid <= 0 || *end != '\0' || pid == self || ::fstatat(::dirfd(proc), e->d_name, &st, 0) != 0 ||
            st.st_uid != ::getuid())
            continue;
        const int fd = ::openat(::dirfd(proc), (std::string(e->d_name) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        environment.assign(256 * 1024, '\0');
        const ssize_t n = posix::preadUpTo(fd, environment.data(), environment.size(), 0);
        ::close(fd);
        if (n <= 0)
            continue;
        environment.resize(static_cast<std::size_t>(n));
        for (std::size_t at = 0; at < environment.size();) {
            std::size_t stop = environment.find('\0', at);
            if (stop == std::string::npos)
                stop = environment.size();
            const std::size_t equals = environment.find('=', at);
            if (equals < stop && environment.compare(equals + 1, folder.size(), folder) == 0) {
                if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0)
                    ended.push_back(static_cast<pid_t>(pid));
                break;
            }
            at = stop + 1;
        }
    }
    ::closedir(proc);
    // Gone, or a zombie whose writing is over, before the folder is removed.
    const auto gone = [](pid_t pid) {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
        if (!f)
            return true;
        char line[512] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        const char* name = std::strrchr(line, ')'); // "pid (name) state ...", the name may hold ")"
        return read && name && (name[2] == 'Z' || name[2] == 'X');
    };
    for (int waited = 0; waited < 200 && !std::all_of(ended.begin(), ended.end(), gone); ++waited)
        ::usleep(10000);
}

} // namespace

PrivateFolder::PrivateFolder() {
    const std::string base = tempDirectory();
    sweepOnce(base);
    std::string name = posix::privateFolderTemplate(base);
    const posix::InterruptionDeferred deferred;
    // Made and registered in one step that no interruption cuts in two.
    if (!::mkdtemp(name.data())) // mode 0700
        posix::fail("Cannot create a private folder in", base, posix::errnoText(errno));
    m_registration = CleanupRegistration(name, CleanupKind::Folder);
    m_path = withTrailingSeparator(name);
}

int removeStalePrivateFolders(const std::string& base) noexcept {
    DIR* dir = ::opendir(base.empty() ? "." : base.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir)) {
        const long owner = posix::privateFolderOwner(e->d_name);
        if (owner <= 0 || owner == self)
            continue;
        // Only a folder of this user's (never a link) whose process is gone: only ESRCH says it is.
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        const std::string folder = withTrailingSeparator(withTrailingSeparator(base) + e->d_name);
        // A converter caught as it started may write there once more: the folder is looked at again.
        std::error_code ec;
        for (int round = 0; round < 3; ++round) {
            endProcessesWorkingIn(folder);
            std::filesystem::remove_all(folder, ec); // links inside are removed, not followed
            if (!std::filesystem::exists(folder))
                break;
            ::usleep(20000);
        }
        if (!std::filesystem::exists(folder))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace folidex
