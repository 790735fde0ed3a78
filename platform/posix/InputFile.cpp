#include "platform/InputFile.h"

#include "core/Error.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace folidex {

using posix::fail;

InputFile::InputFile(std::string path) : m_path(std::move(path)) {
    struct stat st {};
    m_handle = posix::openRegularFile(m_path, O_RDONLY, st).release();
    m_size = static_cast<std::uint64_t>(st.st_size);
}

void InputFile::closeHandle(std::intptr_t handle) noexcept {
    ::close(static_cast<int>(handle));
}

void InputFile::adviseLargePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE) // Linux's
    constexpr std::uintptr_t kLarge = std::uintptr_t{1} << 21;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

std::size_t InputFile::readInto(std::uint64_t offset, char* out, std::size_t n) const {
    if (offset >= m_size)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size - offset));
    const ssize_t got = posix::preadUpTo(static_cast<int>(m_handle), out, n, static_cast<off_t>(offset));
    if (got < 0)
        fail("Cannot read file", m_path, posix::errnoText(errno));
    return static_cast<std::size_t>(got);
}

} // namespace folidex
