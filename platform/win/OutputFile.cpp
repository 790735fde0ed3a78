// Outputs on Windows: a named temporary beside the output, moved into place. Plain: no unnamed
// files, no modes to keep.
#include "platform/OutputFile.h"

#include "core/Error.h"
#include "platform/Cleanup.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/Leftovers.h"
#include "platform/win/WinSupport.h"

#include <atomic>
#include <stdexcept>
#include <windows.h>

namespace folidex {

using win::fail;
using win::lastError;

namespace {

constexpr char kCannotWrite[] = "Cannot write file";

void checkReplaceable(const std::string& path, const OutputOptions& options) {
    const DWORD a = ::GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES)
        return;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        fail(kCannotWrite, path, "it is a directory, not a regular file");
    if (a & FILE_ATTRIBUTE_READONLY)
        fail(kCannotWrite, path, "it is read-only");
    if (options.mayReplace && !options.mayReplace(path))
        throw ExistingFileKept(path, std::string(kCannotWrite) + " \"" + path +
                                         "\": a file of that name is there and is kept");
}

[[noreturn]] void failTaken(const std::string& path) {
    throw ExistingFileKept(path, std::string(kCannotWrite) + " \"" + path + "\": it already exists");
}

const char kPrefix[] = ".folidex-";

} // namespace

struct OutputFile::Impl {
    OutputOptions options;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string tempPath;
    CleanupRegistration registration;
    bool done = false;

    void close() {
        if (file != INVALID_HANDLE_VALUE)
            ::CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    // Moves the temporary to name unless it is taken; false when it is.
    bool placeNew(const std::string& name) {
        if (::MoveFileExA(tempPath.c_str(), name.c_str(), 0))
            return true;
        const DWORD e = ::GetLastError();
        if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS || e == ERROR_ACCESS_DENIED)
            return false;
        fail(kCannotWrite, name, lastError());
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
    if (d.options.whenTaken == WhenTaken::Replace)
        checkReplaceable(m_path, d.options);
    else if (d.options.whenTaken == WhenTaken::Fail && pathExists(m_path))
        failTaken(m_path);
    sweepLeftoversOnce(directoryPart(m_path));
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        d.tempPath = directoryPart(m_path) + kPrefix + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(counter.fetch_add(1)) + ".tmp";
        d.registration = CleanupRegistration(d.tempPath, CleanupKind::File);
        d.file = ::CreateFileA(d.tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (d.file != INVALID_HANDLE_VALUE)
            return;
        const DWORD e = ::GetLastError();
        d.registration.release();
        if ((e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) || attempt == 100)
            fail(kCannotWrite, m_path, lastError());
    }
}

void OutputFile::flush() {}

void OutputFile::write(std::string_view bytes) {
    Impl& d = *m_impl;
    if (d.done)
        throw std::logic_error("OutputFile: write after commit");
    for (std::size_t at = 0; at < bytes.size();) {
        DWORD written = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        if (!::WriteFile(d.file, bytes.data() + at, want, &written, nullptr))
            fail(kCannotWrite, m_path, lastError());
        at += written;
    }
    m_size += bytes.size();
}

void OutputFile::expect(std::uint64_t) {
    // Windows sets no room aside ahead of the writes here.
}

void OutputFile::copyFrom(const InputFile& source, std::uint64_t offset, std::uint64_t length) {
    if (offset > source.size() || length > source.size() - offset)
        fail("Cannot read file", source.path(), "it is shorter than the part to be copied");
    Bytes buffer(1 << 20, '\0');
    for (std::uint64_t done = 0; done < length;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - done));
        const std::size_t got = source.readInto(offset + done, buffer.data(), want);
        if (got == 0)
            fail("Cannot read file", source.path(), "it became shorter while it was copied");
        write(std::string_view(buffer.data(), got));
        done += got;
    }
}

void OutputFile::overwrite(std::uint64_t offset, std::string_view bytes) {
    Impl& d = *m_impl;
    if (d.done || offset > m_size || bytes.size() > m_size - offset)
        throw std::logic_error("OutputFile: overwrite outside what was written");
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD written = 0;
    if (!::WriteFile(d.file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) || written != bytes.size())
        fail(kCannotWrite, m_path, lastError());
    LARGE_INTEGER end{};
    ::SetFilePointerEx(d.file, end, nullptr, FILE_END);
}

std::string OutputFile::place() {
    Impl& d = *m_impl;
    if (d.done)
        throw std::logic_error("OutputFile: committed twice");
    d.close();
    std::string placed;
    switch (d.options.whenTaken) {
    case WhenTaken::Replace:
        checkReplaceable(m_path, d.options);
        if (!::MoveFileExA(d.tempPath.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING))
            fail(kCannotWrite, m_path, lastError());
        placed = m_path;
        break;
    case WhenTaken::Fail:
        if (!d.placeNew(m_path))
            failTaken(m_path);
        placed = m_path;
        break;
    case WhenTaken::Number:
        for (int n = 0; placed.empty(); ++n) {
            if (n == 1000000)
                fail(kCannotWrite, m_path, "every numbered name is taken");
            std::string name = n == 0 ? m_path : d.options.numberedName(n);
            if (d.placeNew(name))
                placed = std::move(name);
        }
        break;
    }
    ::SetFileAttributesA(placed.c_str(), FILE_ATTRIBUTE_NORMAL);
    d.registration.release();
    d.done = true;
    return placed;
}

TemporaryFile OutputFile::commitTemporary() {
    return TemporaryFile(commit());
}

void OutputFile::discard() noexcept {
    if (!m_impl || m_impl->done)
        return;
    Impl& d = *m_impl;
    d.done = true;
    d.close();
    ::DeleteFileA(d.tempPath.c_str());
    d.registration.release();
}

namespace testing {

void forceNamedTemporaries(bool) {}

} // namespace testing

} // namespace folidex
