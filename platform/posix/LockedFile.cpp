#include "platform/LockedFile.h"

#include "core/Error.h"
#include "platform/Cleanup.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace folidex {

using posix::errnoText;
using posix::fail;

namespace {

constexpr char kCannotWrite[] = "Cannot write file";

} // namespace

LockedFile::LockedFile(std::string path, std::chrono::milliseconds wait) : m_path(std::move(path)) {
    struct stat st {};
    posix::UniqueFd fd = posix::openRegularFile(m_path, O_RDWR, st);
    if (!posix::permitsWriting(st))
        fail(kCannotWrite, m_path, "it is read-only");
    // flock, not fcntl locks: those belong to the process and are dropped when any descriptor of the
    // file closes, which a reader elsewhere in the process may do at any time.
    if (wait == kWaitForever) {
        while (::flock(fd.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                fail(kCannotWrite, m_path, errnoText(errno));
    } else {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        auto pause = std::chrono::milliseconds(1);
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                fail(kCannotWrite, m_path, errnoText(errno));
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                fail(kCannotWrite, m_path, "another program is changing it");
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
    m_handle = fd.release();
}

LockedFile::~LockedFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle)); // releases the lock
}

std::uint64_t LockedFile::size() const {
    struct stat st {};
    if (::fstat(static_cast<int>(m_handle), &st) != 0)
        fail("Cannot read file", m_path, errnoText(errno));
    return static_cast<std::uint64_t>(st.st_size);
}

Bytes LockedFile::read(std::uint64_t offset, std::size_t n) const {
    Bytes out(n, '\0');
    const ssize_t got = posix::preadUpTo(static_cast<int>(m_handle), out.data(), n, static_cast<off_t>(offset));
    if (got < 0)
        fail("Cannot read file", m_path, errnoText(errno));
    out.resize(static_cast<std::size_t>(got));
    return out;
}

void LockedFile::write(std::uint64_t offset, std::string_view bytes) {
    if (!posix::pwriteAll(static_cast<int>(m_handle), bytes.data(), bytes.size(), static_cast<off_t>(offset)))
        fail(kCannotWrite, m_path, errnoText(errno));
    killPoint("file written in place");
}

} // namespace folidex
