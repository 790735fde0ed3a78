#include "platform/ScratchFile.h"

#include "core/Error.h"
#include "platform/win/WinSupport.h"

#include <algorithm>
#include <string>
#include <windows.h>

namespace folidex {

struct ScratchFile::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~Impl() {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};

namespace {

[[noreturn]] void scratchFailed() {
    throw Error("Cannot keep working data in the temporary folder: " + win::lastError());
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

} // namespace

ScratchFile::ScratchFile() : m_impl(std::make_unique<Impl>()) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (!::GetTempPathW(MAX_PATH + 1, folder) || !::GetTempFileNameW(folder, L"fdx", 0, name))
        scratchFailed();
    // Deleted by the system when the handle closes, also when the process is killed.
    m_impl->handle = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (m_impl->handle == INVALID_HANDLE_VALUE) {
        ::DeleteFileW(name);
        scratchFailed();
    }
}

ScratchFile::~ScratchFile() = default;

std::uint64_t ScratchFile::append(std::string_view bytes) {
    const std::uint64_t start = m_size;
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED o = at(m_size + done);
        DWORD wrote = 0;
        const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        if (!::WriteFile(m_impl->handle, bytes.data() + done, want, &wrote, &o) || wrote == 0)
            scratchFailed();
        done += wrote;
    }
    m_size += bytes.size();
    return start;
}

void ScratchFile::read(std::uint64_t offset, std::uint64_t length, const std::function<void(std::string_view)>& take) {
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(length, 256 * 1024)), '\0');
    while (length > 0) {
        OVERLAPPED o = at(offset);
        DWORD got = 0;
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(length, buffer.size()));
        if (!::ReadFile(m_impl->handle, buffer.data(), want, &got, &o) || got == 0)
            scratchFailed();
        take(std::string_view(buffer.data(), got));
        offset += got;
        length -= got;
    }
}

} // namespace folidex
