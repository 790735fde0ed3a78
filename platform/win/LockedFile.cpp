#include "platform/LockedFile.h"

#include "core/Error.h"
#include "platform/win/WinSupport.h"

#include <thread>
#include <windows.h>

namespace folidex {

using win::fail;
using win::handleOf;
using win::lastError;

namespace {

// The lock covers one byte far past any file's end: a range lock on Windows also stops reads, and
// readers of the file must go on reading while it is edited.
constexpr DWORD kLockOffsetHigh = 0x7fffffff;

} // namespace

LockedFile::LockedFile(std::string path, std::chrono::milliseconds wait) : m_path(std::move(path)) {
    const DWORD a = ::GetFileAttributesA(m_path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
        fail("Cannot write file", m_path, "it is a directory, not a regular file");
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        fail("Cannot write file", m_path, "it is read-only");
    const HANDLE h = ::CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail("Cannot open file", m_path, lastError());
    m_handle = reinterpret_cast<std::intptr_t>(h);
    const auto deadline =
        std::chrono::steady_clock::now() + (wait == kWaitForever ? std::chrono::hours(24 * 365) : wait);
    for (;;) {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait == kWaitForever ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
        if (::LockFileEx(h, flags, 0, 1, 0, &at))
            return;
        if (::GetLastError() != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
            ::CloseHandle(h);
            m_handle = -1;
            fail("Cannot write file", m_path, "another program is changing it");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

LockedFile::~LockedFile() {
    if (m_handle != -1)
        ::CloseHandle(handleOf(m_handle)); // releases the lock
}

std::uint64_t LockedFile::size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handleOf(m_handle), &size))
        fail("Cannot read file", m_path, lastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

Bytes LockedFile::read(std::uint64_t offset, std::size_t n) const {
    Bytes out(n, '\0');
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(handleOf(m_handle), out.data(), static_cast<DWORD>(n), &got, &at) &&
        ::GetLastError() != ERROR_HANDLE_EOF)
        fail("Cannot read file", m_path, lastError());
    out.resize(got);
    return out;
}

void LockedFile::write(std::uint64_t offset, std::string_view bytes) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!::WriteFile(handleOf(m_handle), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) ||
        written != bytes.size())
        fail("Cannot write file", m_path, lastError());
}

} // namespace folidex
