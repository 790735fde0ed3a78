/*
 * Wraps the POSIX calls for opening, reading and writing files, and makes and parses the names of
 * temporary files and folders. A failed open ends in fail, which throws Error, while the transfer
 * loops report through their result and errno. What temporaryName and privateFolderTemplate build,
 * temporaryOwner and privateFolderOwner take apart again through ownerOf, so a change of format
 * must be made on both sides.
 */
#include "platform/posix/PosixSupport.h"

#include "core/Error.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace folidex::posix {

// Copied into a string at once, as a later strerror call may overwrite the text.
std::string errnoText(int error) {
    return std::strerror(error);
}

void fail(const char* what, const std::string& path, const std::string& reason) {
    throw Error(std::string(what) + " \"" + path + "\": " + reason);
}

// other gives up its descriptor before reset closes the one held here, so ownership moves and
// neither is closed twice.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() noexcept {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset(int fd) noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISFIFO(mode))
        return FileKind::Fifo;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return FileKind::Device;
    return FileKind::Other;
}

// The first class that matches decides alone: the owner of a file with mode 0060 gets false even
// as a member of its group.
bool permitsWriting(const struct stat& st) {
    const uid_t uid = ::geteuid();
    if (st.st_uid == uid)
        return (st.st_mode & S_IWUSR) != 0;
    // Compared by itself because POSIX leaves open whether getgroups lists the effective group.
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        const int n = ::getgroups(0, nullptr);
        if (n > 0) {
            std::vector<gid_t> groups(static_cast<std::size_t>(n));
            const int got = ::getgroups(n, groups.data());
            for (int i = 0; i < got && !inGroup; ++i)
                inGroup = groups[static_cast<std::size_t>(i)] == st.st_gid;
        }
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

UniqueFd openRegularFile(const std::string& path, int flags, struct stat& st) {
    const char* what = (flags & O_ACCMODE) == O_RDONLY ? "Cannot read file" : "Cannot write file";
    auto refuse = [&](const struct stat& s) {
        fail(what, path, "it is " + describeFileKind(kindOf(s.st_mode)) + ", not a regular file");
    };
    // Looked at before it is opened: opening a device can have effects of its own.
    if (::stat(path.c_str(), &st) != 0)
        fail("Cannot open file", path, errnoText(errno));
    if (!S_ISREG(st.st_mode))
        refuse(st);
    // O_NONBLOCK: should a FIFO have taken the file's place since, the open returns at once.
    UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        fail("Cannot open file", path, errnoText(errno));
    // st is filled anew from the descriptor, so the check and the caller see the file that was
    // opened, not the one the path named before.
    if (::fstat(fd.get(), &st) != 0)
        fail(what, path, errnoText(errno));
    if (!S_ISREG(st.st_mode))
        refuse(st);
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// write may take fewer bytes than asked: with 10000 to go and 4096 taken, the next turn has 5904
// left.
bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool pwriteAll(int fd, const char* data, std::size_t n, off_t offset) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, offset);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return true;
}

// In a file of 100 bytes, 64 asked for at offset 80 give 20 and then 0 for the end, so the result
// is 20. An error after some bytes still returns -1.
ssize_t preadUpTo(int fd, char* out, std::size_t n, off_t offset) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, out + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

namespace {

// Worked out once per process, so the names it makes and those it parses are held against the same
// tag.
const std::string& hostTag() {
    static const std::string tag = [] {
        // One byte is held back from gethostname, which need not terminate a name it cuts short;
        // the zero left there ends the loop below.
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        std::uint32_t h = 2166136261u; // FNV-1a
        for (const char* p = name; *p; ++p)
            h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
        char text[9];
        std::snprintf(text, sizeof text, "%08x", h);
        return std::string(text);
    }();
    return tag;
}

constexpr char kPrefix[] = ".folidex-";
constexpr char kSuffix[] = ".tmp";

} // namespace

// folder must end in its separator, as none is added. The atomic counter keeps names of the same
// second apart, across threads too: at time 1700000000 the first two calls give 1700000000000 and
// 1700000000001.
std::string temporaryName(const std::string& folder) {
    static std::atomic<unsigned long> counter{0};
    // The time in the name keeps it apart from a stale file of an earlier process with the same id.
    const unsigned long n = counter.fetch_add(1) + static_cast<unsigned long>(::time(nullptr)) * 1000;
    return folder + kPrefix + std::to_string(::getpid()) + "-" + hostTag() + "-" + std::to_string(n) + kSuffix;
}

namespace {

// The process id of a name "<prefix>PID-HOST-<rest>" of this machine, and where rest starts; 0 when
// the name has another form or another machine's HOST.
long ownerOf(const char* name, const char* prefix, const char** rest) {
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(name, prefix, prefixLength) != 0)
        return 0;
    const char* p = name + prefixLength;
    long pid = 0;
    if (*p < '0' || *p > '9')
        return 0;
    // The bound keeps pid from overflowing: 1234567890 stops at 123456789 with a digit next, which
    // then fails the test for '-'.
    while (*p >= '0' && *p <= '9' && pid < 100000000)
        pid = pid * 10 + (*p++ - '0');
    const std::string& host = hostTag();
    if (*p++ != '-' || std::strncmp(p, host.c_str(), host.size()) != 0 || p[host.size()] != '-')
        return 0;
    *rest = p + host.size() + 1;
    return pid;
}

constexpr char kFolderPrefix[] = "folidex-";

} // namespace

long temporaryOwner(const char* name) {
    const std::size_t len = std::strlen(name);
    const std::size_t suffix = sizeof kSuffix - 1;
    // The length test comes first because it keeps name + len - suffix inside the name.
    if (len <= sizeof kPrefix - 1 + suffix || std::strcmp(name + len - suffix, kSuffix) != 0)
        return 0;
    const char* p = nullptr;
    const long pid = ownerOf(name, kPrefix, &p);
    // pid is tested before p is read: p is still null when ownerOf found no match.
    if (pid == 0 || *p < '0' || *p > '9')
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    return std::strcmp(p, kSuffix) == 0 ? pid : 0;
}

std::string privateFolderTemplate(const std::string& base) {
    return base + kFolderPrefix + std::to_string(::getpid()) + "-" + hostTag() + "-XXXXXX";
}

long privateFolderOwner(const char* name) {
    const char* p = nullptr;
    const long pid = ownerOf(name, kFolderPrefix, &p);
    if (pid == 0 || std::strlen(p) != 6)
        return 0;
    // The cast is needed because isalnum is undefined for a negative char.
    for (; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)))
            return 0;
    return pid;
}

} // namespace folidex::posix
