#include "platform/OutputFile.h"

#include "core/Error.h"
#include "platform/Cleanup.h"
#include "platform/InputFile.h"
#include "platform/Leftovers.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace folidex {

using posix::errnoText;
using posix::fail;

namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kDirectWrite = 64 * 1024;
constexpr char kCannotWrite[] = "Cannot write file";

std::atomic<bool> g_forceNamed{false};

// The mode a new file gets: 0666 less the umask, read from the kernel's account of this process
// because asking umask() for it changes it for every thread for a moment.
mode_t newFileMode() {
    static const mode_t mode = [] {
        mode_t mask = 022;
        if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned value;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    mask = static_cast<mode_t>(value);
                    break;
                }
            }
            std::fclose(f);
        }
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// An unnamed file is given its name through /proc/self/fd; without /proc it cannot be.
bool unnamedFilesPossible() {
    static const bool possible = ::access("/proc/self/fd", X_OK) == 0;
    return possible && !g_forceNamed.load();
}

// The path a chain of symbolic links ends at (the path itself when it is no link).
std::string followLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(static_cast<std::size_t>(n));
        path = !target.empty() && target[0] == kDirSeparator ? target : directoryPart(path) + target;
    }
    return path;
}

// What may be replaced, as lstat saw it: a regular file this user may write, or a link (replaced, not
// followed).
void checkReplaceable(const std::string& path, const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return;
    if (!S_ISREG(st.st_mode))
        fail(kCannotWrite, path, "it is " + describeFileKind(posix::kindOf(st.st_mode)) + ", not a regular file");
    if (!posix::permitsWriting(st))
        fail(kCannotWrite, path, "it is read-only");
}

// The file at path (seen by lstat) kept when the options' rule does not let it be replaced.
void checkRule(const OutputOptions& options, const std::string& path) {
    if (options.mayReplace && !options.mayReplace(path))
        throw ExistingFileKept(path, std::string(kCannotWrite) + " \"" + path +
                                         "\": a file of that name is there and is kept");
}

[[noreturn]] void failTaken(const std::string& path) {
    throw ExistingFileKept(path, std::string(kCannotWrite) + " \"" + path + "\": it already exists");
}

} // namespace

struct OutputFile::Impl {
    OutputOptions options;
    std::string folder; // where the temporary is: the output's real folder, ending in the separator
    posix::UniqueFd fd;
    bool unnamed = false;
    std::string tempPath; // the named temporary, when the file is not unnamed
    CleanupRegistration tempRegistration;
    Bytes buffer;
    bool done = false;
    std::uint64_t expected = 0; // set aside past what is written, up to here

    std::string procPath() const { return "/proc/self/fd/" + std::to_string(fd.get()); }

    // Links the finished file under name unless the name is taken; false when it is.
    bool placeNew(const std::string& name, const std::string& path) {
        if (unnamed) {
            if (::linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                killPoint("output named");
                return true;
            }
            if (errno == EEXIST)
                return false;
            fail(kCannotWrite, name == path ? path : name, errnoText(errno));
        }
        const posix::InterruptionDeferred deferred;
        if (::renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                return false;
            if (errno != EINVAL && errno != ENOSYS)
                fail(kCannotWrite, name, errnoText(errno));
            // A file system without the flag: a hard link claims the name as atomically.
            if (::link(tempPath.c_str(), name.c_str()) != 0) {
                if (errno == EEXIST)
                    return false;
                fail(kCannotWrite, name, errnoText(errno));
            }
            killPoint("output named beside its temporary");
            ::unlink(tempPath.c_str());
        }
        tempRegistration.release();
        tempPath.clear();
        killPoint("output named");
        return true;
    }

    // Renames the finished file over path, which exists.
    void placeOver(const std::string& path) {
        const posix::InterruptionDeferred deferred;
        if (unnamed) {
            // An unnamed file cannot be linked over a name, so it gets a temporary one for the instant
            // before the rename.
            for (int attempt = 0;; ++attempt) {
                tempPath = posix::temporaryName(folder);
                tempRegistration = CleanupRegistration(tempPath, CleanupKind::File);
                if (::linkat(AT_FDCWD, procPath().c_str(), AT_FDCWD, tempPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                    killPoint("output linked beside its name");
                    break;
                }
                const int error = errno;
                tempRegistration.release();
                tempPath.clear();
                if (error != EEXIST || attempt == 100)
                    fail(kCannotWrite, path, errnoText(error));
            }
        }
        if (::rename(tempPath.c_str(), path.c_str()) != 0) {
            const int error = errno;
            if (unnamed) {
                ::unlink(tempPath.c_str());
                tempRegistration.release();
                tempPath.clear();
            }
            fail(kCannotWrite, path, errnoText(error));
        }
        tempRegistration.release();
        tempPath.clear();
        killPoint("output in place");
    }

    void setMode(mode_t mode, const std::string& path) {
        if (::fchmod(fd.get(), mode & static_cast<mode_t>(options.modeMask)) != 0)
            fail(kCannotWrite, path, errnoText(errno));
    }

    // The mode of a file new under its name: a named temporary is made 0600 and an unnamed one with
    // the new-file mode, each then given what the options allow.
    void setNewMode(const std::string& path) {
        if (options.privateToUser || (unnamed && options.modeMask == 07777))
            return;
        setMode(newFileMode(), path);
    }

    void placeReplacing(const std::string& path) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) {
                checkReplaceable(path, st);
                checkRule(options, path);
                const mode_t kept = S_ISLNK(st.st_mode) ? newFileMode() : (st.st_mode & 07777);
                setMode(options.privateToUser ? 0600 : kept, path);
                placeOver(path);
                return;
            }
            if (errno != ENOENT)
                fail(kCannotWrite, path, errnoText(errno));
            setNewMode(path);
            if (placeNew(path, path))
                return;
            // Made by someone else since it was looked at: looked at again, and replaced if it may be.
        }
        fail(kCannotWrite, path, "it keeps changing while it is replaced");
    }
};

void OutputFile::ImplDeleter::operator()(Impl* impl) const noexcept {
    delete impl;
}

OutputFile::OutputFile(std::string path, OutputOptions options) : m_path(std::move(path)), m_impl(new Impl) {
    Impl& d = *m_impl;
    d.options = std::move(options);
    if (d.options.whenTaken == WhenTaken::Number && !d.options.numberedName)
        throw std::invalid_argument("OutputFile: WhenTaken::Number needs numberedName");
    struct stat st {};
    if (d.options.whenTaken == WhenTaken::Replace) {
        // Written through a link, its target is the file replaced, in the target's folder.
        if (d.options.throughLink)
            m_path = followLinks(m_path);
        if (::lstat(m_path.c_str(), &st) == 0) {
            checkReplaceable(m_path, st);
            checkRule(d.options, m_path);
        }
    } else if (d.options.whenTaken == WhenTaken::Fail && ::lstat(m_path.c_str(), &st) == 0) {
        failTaken(m_path);
    }
    d.folder = directoryPart(m_path);
    const std::string folder = d.folder.empty() ? std::string(".") : d.folder;
    // What a killed run left in the folder goes before the first output of this one.
    sweepLeftoversOnce(folder);

    const mode_t mode = d.options.privateToUser ? 0600 : 0666;
    if (unnamedFilesPossible()) {
        d.fd.reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (d.fd.get() >= 0) {
            d.unnamed = true;
            killPoint("output begun");
            return;
        }
        // Only a file system without unnamed files goes on to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            fail(kCannotWrite, m_path, errnoText(errno));
    }
    for (int attempt = 0;; ++attempt) {
        const posix::InterruptionDeferred deferred;
        std::string temp = posix::temporaryName(d.folder);
        CleanupRegistration registration(temp, CleanupKind::File);
        d.fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (d.fd.get() >= 0) {
            d.tempPath = std::move(temp);
            d.tempRegistration = std::move(registration);
            killPoint("output begun beside its name");
            return;
        }
        if (errno != EEXIST || attempt == 100)
            fail(kCannotWrite, m_path, errnoText(errno));
    }
}

void OutputFile::flush() {
    Impl& d = *m_impl;
    if (d.buffer.empty())
        return;
    if (!posix::writeAll(d.fd.get(), d.buffer.data(), d.buffer.size()))
        fail(kCannotWrite, m_path, errnoText(errno));
    d.buffer.clear();
    killPoint("output written in part");
}

void OutputFile::write(std::string_view bytes) {
    Impl& d = *m_impl;
    if (d.done)
        throw std::logic_error("OutputFile: write after commit");
    // A large piece goes to the file as it is: copied through the buffer, it would only cost a copy
    // and, on the first one, the pages of a buffer the size of a chunk.
    if (d.buffer.size() + bytes.size() > kChunk || bytes.size() >= kDirectWrite) {
        flush();
        if (bytes.size() >= kDirectWrite) {
            if (!posix::writeAll(d.fd.get(), bytes.data(), bytes.size()))
                fail(kCannotWrite, m_path, errnoText(errno));
            m_size += bytes.size();
            killPoint("output written in part");
            return;
        }
    }
    if (d.buffer.capacity() < kChunk)
        d.buffer.reserve(kChunk);
    d.buffer.append(bytes);
    m_size += bytes.size();
}

void OutputFile::expect(std::uint64_t bytes) {
    Impl& d = *m_impl;
    const std::uint64_t from = m_size + d.buffer.size();
    // A file system that cannot set room aside writes as it would have.
    if (!d.done && bytes > from &&
        ::fallocate(d.fd.get(), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(bytes - from)) == 0)
        d.expected = std::max(d.expected, bytes);
}

void OutputFile::copyFrom(const InputFile& source, std::uint64_t offset, std::uint64_t length) {
    Impl& d = *m_impl;
    if (d.done)
        throw std::logic_error("OutputFile: write after commit");
    if (offset > source.size() || length > source.size() - offset)
        fail("Cannot read file", source.path(), "it is shorter than the part to be copied");
    flush();
    const int in = static_cast<int>(source.m_handle);
    auto off = static_cast<off_t>(offset);
    std::uint64_t left = length;
    bool inKernel = true;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, inKernel ? (1u << 30) : kChunk));
        ssize_t n;
        if (inKernel) {
            n = ::copy_file_range(in, &off, d.fd.get(), nullptr, want, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                          errno == EPERM || errno == EBADF)) {
                inKernel = false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail(kCannotWrite, m_path, errnoText(errno));
        } else {
            d.buffer.resize(want);
            n = posix::preadUpTo(in, d.buffer.data(), want, off);
            if (n < 0)
                fail("Cannot read file", source.path(), errnoText(errno));
            const bool written = posix::writeAll(d.fd.get(), d.buffer.data(), static_cast<std::size_t>(n));
            d.buffer.clear();
            if (!written)
                fail(kCannotWrite, m_path, errnoText(errno));
            off += n;
        }
        if (n == 0)
            fail("Cannot read file", source.path(), "it became shorter while it was copied");
        left -= static_cast<std::uint64_t>(n);
        killPoint("output written in part");
    }
    m_size += length;
}

void OutputFile::overwrite(std::uint64_t offset, std::string_view bytes) {
    Impl& d = *m_impl;
    if (d.done || offset > m_size || bytes.size() > m_size - offset)
        throw std::logic_error("OutputFile: overwrite outside what was written");
    flush();
    if (!posix::pwriteAll(d.fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset)))
        fail(kCannotWrite, m_path, errnoText(errno));
    killPoint("output written in part");
}

std::string OutputFile::place() {
    Impl& d = *m_impl;
    if (d.done)
        throw std::logic_error("OutputFile: committed twice");
    flush();
    // The room set aside and not written, given back: cutting a file to its own size frees what
    // lies past its end.
    if (d.expected > m_size && ::ftruncate(d.fd.get(), static_cast<off_t>(m_size)) != 0)
        fail(kCannotWrite, m_path, errnoText(errno));
    std::string placed;
    switch (d.options.whenTaken) {
    case WhenTaken::Replace:
        d.placeReplacing(m_path);
        placed = m_path;
        break;
    case WhenTaken::Fail:
        d.setNewMode(m_path);
        if (!d.placeNew(m_path, m_path))
            failTaken(m_path);
        placed = m_path;
        break;
    case WhenTaken::Number:
        d.setNewMode(m_path);
        for (int n = 0; placed.empty(); ++n) {
            if (n == 1000000)
                fail(kCannotWrite, m_path, "every numbered name is taken");
            std::string name = n == 0 ? m_path : d.options.numberedName(n);
            if (d.placeNew(name, m_path))
                placed = std::move(name);
        }
        break;
    }
    // Written through a descriptor that is closed only now; a late error of the file system shows here.
    const int fd = d.fd.release();
    d.done = true;
    if (::close(fd) != 0 && errno != EINTR)
        fail(kCannotWrite, placed, errnoText(errno));
    return placed;
}

TemporaryFile OutputFile::commitTemporary() {
    flush();
    const posix::InterruptionDeferred deferred;
    std::string placed = commit();
    try {
        CleanupRegistration registration(placed, CleanupKind::File);
        return TemporaryFile(std::move(placed), std::move(registration));
    } catch (...) {
        ::unlink(placed.c_str());
        throw;
    }
}

void OutputFile::discard() noexcept {
    if (!m_impl || m_impl->done)
        return;
    Impl& d = *m_impl;
    d.done = true;
    d.fd.reset();
    if (!d.tempPath.empty()) {
        ::unlink(d.tempPath.c_str());
        d.tempRegistration.release();
        d.tempPath.clear();
    }
    d.buffer = Bytes();
}

namespace testing {

void forceNamedTemporaries(bool on) {
    g_forceNamed.store(on);
}

} // namespace testing

} // namespace folidex
