#include "platform/InputFile.h"

#include "core/Error.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace folidex {

using posix::fail;

InputFile::InputFile(std::string path) : m_path(std::move(path)) {
    struct stat st {};
    m_handle = posix::openRegularFile(m_path, O_RDONLY, st).release();
    m_size = static_cast<std::uint64_t>(st.st_size);
}

InputFile::~InputFile() {
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, -1)), m_size(other.m_size) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_handle >= 0)
            ::close(static_cast<int>(m_handle));
        m_path = std::move(other.m_path);
        m_handle = std::exchange(other.m_handle, -1);
        m_size = other.m_size;
    }
    return *this;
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
