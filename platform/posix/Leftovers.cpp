#include "platform/Leftovers.h"

#include "platform/Files.h"
#include "platform/posix/PosixSupport.h"
#include "platform/posix/RegistryStore.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace folidex {

namespace {

// Ends the processes of this user whose environment names a path inside folder (ending in the
// separator): a converter started with its temporary folder there, and whatever it started, which a
// killed run could not end itself and which would go on writing into the folder.
void endProcessesWorkingIn(const std::string& folder) {
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    const pid_t self = ::getpid();
    std::vector<char> buffer(256 * 1024); // zeroed once, not for each process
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
        const ssize_t n = posix::preadUpTo(fd, buffer.data(), buffer.size(), 0);
        ::close(fd);
        if (n <= 0)
            continue;
        const std::string_view environment(buffer.data(), static_cast<std::size_t>(n));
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

// A private folder of a gone run, with all it holds; a converter caught as it started may write there
// once more, so the folder is looked at again.
bool removeFolderOfGoneRun(const std::string& path) {
    const std::string folder = withTrailingSeparator(path);
    std::error_code ec;
    for (int round = 0; round < 3; ++round) {
        endProcessesWorkingIn(folder);
        std::filesystem::remove_all(folder, ec); // links inside are removed, not followed
        if (!std::filesystem::exists(folder))
            return true;
        ::usleep(20000);
    }
    return false;
}

// The folder the settings file lies in, through its links: its working files are beside the file
// they replace.
std::string settingsFolder() {
    const std::string file = RegistryStore::defaultFile();
    char real[PATH_MAX];
    return directoryPart(::realpath(file.c_str(), real) ? std::string(real) : file);
}

} // namespace

int sweepLeftovers(const std::string& folder) noexcept {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    const pid_t self = ::getpid();
    const std::string base = folder.empty() ? std::string() : withTrailingSeparator(folder);
    while (const dirent* e = ::readdir(dir)) {
        // Only the name's form is looked at first, its first bytes before all: a folder of thousands of
        // files costs one quick pass.
        if (std::strncmp(e->d_name + (e->d_name[0] == '.'), "folidex-", 8) != 0)
            continue;
        const long fileOwner = posix::temporaryOwner(e->d_name);
        const long folderOwner = fileOwner ? 0 : posix::privateFolderOwner(e->d_name);
        const long owner = fileOwner ? fileOwner : folderOwner;
        if (owner <= 0 || owner == self)
            continue;
        // Only this user's file or folder (never a link, never another user's), whose process is gone:
        // only ESRCH says it is.
        struct stat st {};
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid() ||
            (fileOwner ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)))
            continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        if (fileOwner ? ::unlinkat(::dirfd(dir), e->d_name, 0) == 0 : removeFolderOfGoneRun(base + e->d_name))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

namespace {

// Sweeps folder unless this process did already (always when again is set).
void sweepIn(const std::string& folder, bool again) noexcept {
    static std::mutex mutex;
    static std::set<std::string> swept;
    static pid_t sweeper = 0;
    {
        const std::lock_guard lock(mutex);
        if (sweeper != ::getpid()) { // a forked child is a process of its own
            swept.clear();
            sweeper = ::getpid();
        }
        if (!swept.insert(folder.empty() ? std::string(".") : withTrailingSeparator(folder)).second && !again)
            return;
    }
    sweepLeftovers(folder);
}

} // namespace

void sweepLeftoversOnce(const std::string& folder) noexcept {
    sweepIn(folder, false);
}

void sweepLeftoversAtStart() noexcept {
    try {
        sweepIn(tempDirectory(), true);
        sweepIn(settingsFolder(), true);
    } catch (...) {
        // Nothing to sweep where the folders cannot be named: the run goes on.
    }
}

} // namespace folidex
