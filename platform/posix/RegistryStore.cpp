#include "platform/posix/RegistryStore.h"

#include "core/Error.h"
#include "platform/Cleanup.h"
#include "platform/Files.h"
#include "platform/Leftovers.h"
#include "platform/posix/PosixSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace folidex {

namespace {

std::string why(int error = errno) {
    return std::strerror(error);
}

[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason) {
    throw Error("Cannot write file \"" + path + "\": " + reason);
}

// The file path finally names through its symbolic links; the last link's target also when it does
// not exist yet, so that a dangling link is written through too.
std::string followLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target)
            cannotWrite(path, n < 0 ? why() : why(ENAMETOOLONG));
        const std::string next(target, static_cast<std::size_t>(n));
        current = next.front() == '/' ? next : directoryPart(current) + next;
    }
    cannotWrite(path, why(ELOOP));
}

// Creates dir and its missing parents, each private to the user (0700); existing ones are left alone.
void makePrivateDirectories(const std::string& dir) {
    if (dir.empty() || directoryExists(dir))
        return;
    std::string parent = dir;
    while (!parent.empty() && parent.back() == '/')
        parent.pop_back();
    parent = directoryPart(parent);
    if (parent != dir)
        makePrivateDirectories(parent);
    if (::mkdir(dir.c_str(), 0700) != 0 && !(errno == EEXIST && directoryExists(dir)))
        throw Error("Cannot create directory \"" + dir + "\": " + why());
}

// An exclusive lock on "<file>.lock" held for one change, so that two processes never interleave their
// reload, change and write. Read access is enough to lock, so a lock file another user made still works.
class FileLock {
public:
    explicit FileLock(const std::string& file) : m_path(file + ".lock") {
        m_fd = ::open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            throw Error("Cannot lock file \"" + m_path + "\": " + why());
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const std::string reason = why();
                ::close(m_fd);
                throw Error("Cannot lock file \"" + m_path + "\": " + reason);
            }
        }
    }
    ~FileLock() { ::close(m_fd); } // releases the lock
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    std::string m_path;
    int m_fd = -1;
};

// Writes bytes as the whole new content of the registry file at path, target being the file it names
// through its links (the caller holds its lock and has made its folder): through a private temporary
// file renamed over target, with the mode and owner of the file it replaces. Throws Error
// naming path (and the link's target) and the reason.
void writeRegistryFile(const std::string& path, const std::string& target, std::string_view bytes) {
    const std::string named = target == path ? path : path + "\" (a link to \"" + target;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT)
        cannotWrite(named, why());
    if (replacing && !S_ISREG(old.st_mode))
        cannotWrite(named, "it is not a regular file");
    const std::string folder = directoryPart(target);
    sweepLeftoversOnce(folder);

    // Named as every working file is, with this process and machine, so that one a kill leaves is
    // swept by a later run without the lock; registered, so that an interruption leaves none.
    std::string temp;
    int fd = -1;
    CleanupRegistration registration;
    {
        const posix::InterruptionDeferred deferred;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = posix::temporaryName(folder);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0)
            cannotWrite(named, why());
        registration = CleanupRegistration(temp, CleanupKind::File);
    }
    killPoint("settings temporary made");
    auto failWith = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(temp.c_str());
        cannotWrite(named, reason);
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno != EINTR)
            failWith(why());
        done += w < 0 ? 0 : static_cast<std::size_t>(w);
    }
    killPoint("settings temporary written");
    if (replacing) {
        // The owner first: changing it may clear set-id bits that the mode then puts back. Only root
        // may give a file away; anyone else keeps the file as theirs.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // not ours to give away: the file stays the writer's
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            failWith(why());
    }
    if (::close(fd) != 0) {
        const std::string reason = why();
        ::unlink(temp.c_str());
        cannotWrite(named, reason);
    }
    {
        const posix::InterruptionDeferred deferred;
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const std::string reason = why();
            ::unlink(temp.c_str());
            cannotWrite(named, reason);
        }
        registration.release();
    }
    killPoint("settings in place");
}

// The file's bytes; nullopt when there is no file (also a link to nothing). Anything but a regular
// file is refused rather than read, as a device or a pipe may never end.
std::optional<std::string> readRegistryFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Error("Cannot read file \"" + path + "\": " + why());
    }
    if (!S_ISREG(st.st_mode))
        throw Error("Cannot read file \"" + path + "\": it is not a regular file");
    return readFile(path);
}

} // namespace

RegistryStore& RegistryStore::shared() {
    static RegistryStore s;
    return s;
}

std::string RegistryStore::defaultFile() {
    if (const char* p = std::getenv("FOLIDEX_REGISTRY"); p && *p)
        return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return withTrailingSeparator(x) + "folidex/registry.reg";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    return withTrailingSeparator(home) + ".config/folidex/registry.reg";
}

// The bytes are compared, not the time stamps, whose steps are coarser than two quick edits.
void RegistryStore::refresh(const std::string& file, bool force) {
    if (file != m_file) {
        m_file = file;
        m_loaded = false;
    }
    std::optional<std::string> now;
    try {
        now = readRegistryFile(m_file);
    } catch (const Error& e) {
        if (m_loaded && !force)
            return; // keep what was read last; a write reports the trouble
        m_pending.push_back(std::string("registry file not read: ") + e.what());
    }
    if (m_loaded && !force && now == m_text)
        return;
    RegistryParse parsed;
    if (now)
        parsed = parseRegistryText(*now);
    for (const RegistryTextWarning& w : parsed.warnings)
        m_pending.push_back("registry file \"" + m_file + "\", line " + std::to_string(w.line) + ": " + w.reason +
                            "; the line is skipped");
    m_document = std::move(parsed.document);
    m_text = std::move(now);
    m_loaded = true;
}

void RegistryStore::read(const std::string& file, bool reload,
                         const std::function<void(const RegistryDocument&)>& look) {
    {
        std::lock_guard lock(m_mutex);
        if (reload || file != m_file || !m_loaded)
            refresh(file, false);
        look(m_document);
    }
    deliverWarnings();
}

bool RegistryStore::change(const std::string& file, const std::function<bool(RegistryDocument&)>& change) {
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        const std::string target = followLinks(file);
        makePrivateDirectories(directoryPart(target));
        const FileLock fileLock(target);
        refresh(file, false);
        changed = change(m_document);
        if (changed) {
            try {
                std::string text = writeRegistryText(m_document);
                writeRegistryFile(file, target, text);
                m_text = std::move(text);
            } catch (...) {
                refresh(file, true); // the change did not reach the file: forget it here too
                throw;
            }
        }
    }
    deliverWarnings();
    return changed;
}

void RegistryStore::warn(std::string text) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(text));
    }
    deliverWarnings();
}

Registry::WarningSink RegistryStore::setWarningSink(Registry::WarningSink sink) {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_sink, std::move(sink));
}

void RegistryStore::deliverWarnings() {
    std::vector<std::string> warnings;
    Registry::WarningSink sink;
    {
        std::lock_guard lock(m_mutex);
        warnings.swap(m_pending);
        sink = m_sink;
    }
    for (const std::string& w : warnings) {
        if (sink)
            sink(w);
        else
            std::cerr << "folidex: " << w << '\n';
    }
}

} // namespace folidex
