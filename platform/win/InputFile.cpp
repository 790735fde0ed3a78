#include "platform/InputFile.h"

#include "core/Error.h"
#include "platform/win/WinSupport.h"

#include <algorithm>
#include <utility>
#include <windows.h>

namespace folidex {

using win::fail;
using win::handleOf;
using win::lastError;

InputFile::InputFile(std::string path) : m_path(std::move(path)) {
    const DWORD a = ::GetFileAttributesA(m_path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        fail("Cannot read file", m_path, "it is a directory, not a regular file");
    const HANDLE h = ::CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail("Cannot open file", m_path, lastError());
    LARGE_INTEGER size{};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size)) {
        ::CloseHandle(h);
        fail("Cannot read file", m_path, "it is a device, not a regular file");
    }
    m_handle = reinterpret_cast<std::intptr_t>(h);
    m_size = static_cast<std::uint64_t>(size.QuadPart);
}

void InputFile::closeHandle(std::intptr_t handle) noexcept {
    ::CloseHandle(handleOf(handle));
}

void InputFile::adviseLargePages(char*, std::size_t) noexcept {
    // Large pages on Windows need a privilege a user rarely holds: the buffer stays as it is.
}

std::size_t InputFile::readInto(std::uint64_t offset, char* out, std::size_t n) const {
    if (offset >= m_size)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_size - offset));
    std::size_t got = 0;
    while (got < n) {
        OVERLAPPED at{};
        const std::uint64_t where = offset + got;
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - got, 1u << 30));
        if (!::ReadFile(handleOf(m_handle), out + got, want, &read, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            fail("Cannot read file", m_path, lastError());
        }
        if (read == 0)
            break;
        got += read;
    }
    return got;
}

} // namespace folidex
