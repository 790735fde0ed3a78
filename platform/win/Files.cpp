// Files on Windows through the ANSI functions: plain, for the cross build.
#include "platform/Files.h"

#include "core/Error.h"
#include "platform/Environment.h"

#include <ctime>
#include <filesystem>
#include <windows.h>

namespace folidex {

const char kDirSeparator = '\\';

namespace {

[[noreturn]] void fail(const char* what, const std::string& path) {
    throw Error(std::string(what) + " \"" + path + "\": system error " + std::to_string(::GetLastError()));
}

DWORD attributesOf(const std::string& path) {
    return ::GetFileAttributesA(path.c_str());
}

} // namespace

bool fileExists(const std::string& path) {
    const DWORD a = attributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::string& path) {
    const DWORD a = attributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathExists(const std::string& path) {
    return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

FileKind fileKind(const std::string& path) {
    const DWORD a = attributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        return FileKind::Directory;
    return a & FILE_ATTRIBUTE_DEVICE ? FileKind::Device : FileKind::Regular;
}

std::uint64_t fileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        fail("Cannot open file", path);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw Error("Cannot read file \"" + path + "\": it is a directory, not a regular file");
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

unsigned fileMode(const std::string& path) {
    const DWORD a = attributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES)
        fail("Cannot open file", path);
    return a & FILE_ATTRIBUTE_READONLY ? 0444u : 0666u;
}

std::int64_t modificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        fail("Cannot open file", path);
    // 100-nanosecond steps since 1601-01-01.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000ull) - 11644473600ll;
}

void setFileMode(const std::string& path, unsigned mode) {
    const DWORD a = attributesOf(path);
    if (a == INVALID_FILE_ATTRIBUTES)
        fail("Cannot change file", path);
    const DWORD wanted = (mode & 0200) ? (a & ~DWORD{FILE_ATTRIBUTE_READONLY}) : (a | FILE_ATTRIBUTE_READONLY);
    if (wanted != a && !::SetFileAttributesA(path.c_str(), wanted))
        fail("Cannot change file", path);
}

std::string realPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::canonical(path, ec);
    if (ec)
        fail("Cannot open", path);
    return p.string();
}

bool isWritableByUser(const std::string& path) {
    const DWORD a = attributesOf(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_READONLY);
}

bool ownedByAnotherUser(const std::string&) {
    return false;
}

bool removeFile(const std::string& path) noexcept {
    return ::DeleteFileA(path.c_str()) != 0;
}

void createDirectories(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path), ec);
    if (ec && !directoryExists(path))
        throw Error("Cannot create directory \"" + path + "\": " + ec.message());
}

bool createDirectory(const std::string& path) noexcept {
    return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = ::GetFileInformationByHandle(h, &info) != 0;
        ::CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    return identity(a, ia) && identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::vector<DirectoryEntry> listDirectory(const std::string& directory) {
    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAA data{};
    const HANDLE find = ::FindFirstFileA((withTrailingSeparator(directory) + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return entries;
        throw Error("Cannot list directory \"" + directory + "\": system error " + std::to_string(::GetLastError()));
    }
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(
            {name, data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory : FileKind::Regular, link});
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return entries;
}

std::string tempDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetTempPathA(sizeof buffer, buffer);
    return withTrailingSeparator(n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string("C:\\"));
}

// The temporary folder lies in the user's own profile there.
std::string runtimeDirectory() {
    return tempDirectory();
}

std::string currentDirectory() {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
    return withTrailingSeparator(n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string("."));
}

std::string homeDirectory() {
    if (const std::optional<std::string> home = environmentVariable("USERPROFILE"); home && !home->empty())
        return withTrailingSeparator(*home);
    return "C:\\";
}

std::string documentsDirectory() {
    const std::string home = homeDirectory();
    return directoryExists(home + "Documents") ? home + "Documents\\" : home;
}

CalendarDate SystemClock::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_s(&local, &now);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

} // namespace folidex
