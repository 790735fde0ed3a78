#pragma once
// Helpers shared by the POSIX files, not part of the platform interface.
#include "platform/Files.h"

#include <csignal>
#include <string>
#include <sys/stat.h>

namespace folidex::posix {

std::string errnoText(int error);
// Throws Error: what "path": reason.
[[noreturn]] void fail(const char* what, const std::string& path, const std::string& reason);

// A file descriptor closed when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    int release() noexcept;
    void reset(int fd = -1) noexcept;

private:
    int m_fd = -1;
};

FileKind kindOf(mode_t mode);
// Whether the permission bits that apply to this user (owner, group, others) allow writing.
bool permitsWriting(const struct stat& st);

// Opens path as a regular file (flags: O_RDONLY or O_RDWR), never waiting on a FIFO and never
// opening a device: it is looked at first, and checked again once open. Throws Error naming it.
UniqueFd openRegularFile(const std::string& path, int flags, struct stat& st);

// Reads and writes that go on after EINTR and partial transfers. Return false with errno set.
bool writeAll(int fd, const char* data, std::size_t n);
bool pwriteAll(int fd, const char* data, std::size_t n, off_t offset);
// Up to n bytes at offset (fewer at the end); -1 with errno set on failure.
ssize_t preadUpTo(int fd, char* out, std::size_t n, off_t offset);

// Holds SIGINT, SIGTERM and SIGHUP back in this thread, and makes the interruption handler wait
// for the section to end when it runs on another thread, so that a step that makes a path and
// registers it, or commits it and deregisters it, is never cut in two. Keep the steps short.
class InterruptionDeferred {
public:
    InterruptionDeferred();
    ~InterruptionDeferred();
    InterruptionDeferred(const InterruptionDeferred&) = delete;
    InterruptionDeferred& operator=(const InterruptionDeferred&) = delete;

private:
    sigset_t m_saved;
};

// Names of OutputFile's named temporaries: ".folidex-PID-HOST-N.tmp", HOST a hash of the machine's
// name so that a folder shared between machines is swept only of this machine's leftovers.
std::string temporaryName(const std::string& folder);
// The process id in a name of that form, or 0 when it is none of ours (or another machine's).
long temporaryOwner(const char* name);

// Names of PrivateFolder's folders: "folidex-PID-HOST-XXXXXX" under base, the X's for mkdtemp to fill.
std::string privateFolderTemplate(const std::string& base);
// The process id in a name of that form, or 0 when it is none of ours (or another machine's).
long privateFolderOwner(const char* name);

} // namespace folidex::posix
