#include "platform/ScratchFile.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/posix/PosixSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace folidex {

struct ScratchFile::Impl {
    posix::UniqueFd fd;
    std::string folder;
};

namespace {

[[noreturn]] void scratchFailed(const std::string& folder, int error) {
    throw Error("Cannot keep working data in \"" + folder + "\": " + posix::errnoText(error));
}

} // namespace

ScratchFile::ScratchFile() : m_impl(std::make_unique<Impl>()) {
    m_impl->folder = tempDirectory();
    int fd = ::open(m_impl->folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = withTrailingSeparator(m_impl->folder) + "folidex-scratch-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            scratchFailed(m_impl->folder, errno);
        ::unlink(name.c_str());
    }
    m_impl->fd.reset(fd);
}

ScratchFile::~ScratchFile() = default;

std::uint64_t ScratchFile::append(std::string_view bytes) {
    const std::uint64_t at = m_size;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(m_impl->fd.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(m_size + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            scratchFailed(m_impl->folder, n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    m_size += bytes.size();
    return at;
}

void ScratchFile::read(std::uint64_t offset, std::uint64_t length, const std::function<void(std::string_view)>& take) {
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, 256 * 1024)), '\0');
    while (length > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        const ssize_t n = ::pread(m_impl->fd.get(), buffer.data(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            scratchFailed(m_impl->folder, n < 0 ? errno : EIO);
        take(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        offset += static_cast<std::uint64_t>(n);
        length -= static_cast<std::uint64_t>(n);
    }
}

} // namespace folidex
