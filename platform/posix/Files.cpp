#include "platform/Files.h"

#include "core/Error.h"
#include "platform/Environment.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/posix/PosixSupport.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace folidex {

const char kDirSeparator = '/';

using posix::errnoText;
using posix::fail;

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

FileKind fileKind(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? posix::kindOf(st.st_mode) : FileKind::Missing;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("Cannot open file", path, errnoText(errno));
    if (!S_ISREG(st.st_mode))
        fail("Cannot read file", path, "it is " + describeFileKind(posix::kindOf(st.st_mode)) + ", not a regular file");
    return static_cast<std::uint64_t>(st.st_size);
}

unsigned fileMode(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("Cannot open file", path, errnoText(errno));
    return static_cast<unsigned>(st.st_mode & 07777);
}

std::int64_t modificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        fail("Cannot open file", path, errnoText(errno));
    return static_cast<std::int64_t>(st.st_mtime);
}

void setFileMode(const std::string& path, unsigned mode) {
    if (::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) != 0)
        fail("Cannot change file", path, errnoText(errno));
}

std::string realPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        fail("Cannot open", path, errnoText(errno));
    std::string result(resolved);
    std::free(resolved);
    return result;
}

bool isWritableByUser(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && posix::permitsWriting(st) &&
           (::access(path.c_str(), W_OK) == 0 || errno != EROFS);
}

bool ownedByAnotherUser(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_uid != ::getuid();
}

bool removeFile(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0;
}

void createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (ec && !directoryExists(path))
        fail("Cannot create directory", path, ec.message());
}

bool createDirectory(const std::string& path) noexcept {
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<DirectoryEntry> listDirectory(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir)
        fail("Cannot list directory", directory, errnoText(errno));
    std::vector<DirectoryEntry> entries;
    const std::string base = withTrailingSeparator(directory);
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0)
                fail("Cannot list directory", directory, errnoText(error));
            return entries;
        }
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const bool link = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        const FileKind kind =
            link ? fileKind(base + name) : (st.st_mode != 0 ? posix::kindOf(st.st_mode) : FileKind::Missing);
        entries.push_back({name, kind, link});
    }
}

std::string tempDirectory() {
    const std::optional<std::string> t = environmentVariable("TMPDIR");
    return withTrailingSeparator(t && !t->empty() ? *t : "/tmp");
}

std::string currentDirectory() {
    std::error_code ec;
    const auto p = fs::current_path(ec);
    return withTrailingSeparator(ec ? std::string(".") : p.string());
}

std::string homeDirectory() {
    if (const std::optional<std::string> home = environmentVariable("HOME"); home && !home->empty())
        return withTrailingSeparator(*home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return withTrailingSeparator(pw->pw_dir);
    return "/";
}

namespace {

// A folder of this user's that no one else may enter. A link, another user's folder or anything else
// is not taken; ours (one this program makes) that others may enter is closed to them first.
bool ownPrivateFolder(const std::string& path, bool ours) {
    struct stat st {};
    if ((ours ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st)) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || (ours && ::chmod(path.c_str(), st.st_mode & 07700) == 0);
}

// The folder made (mode 0700, with its parent when makeParent says so) if it then is the user's
// private folder.
std::string privateFolderAt(const std::string& path, bool makeParent) {
    if (makeParent) {
        std::string parent = directoryPart(path);
        if (parent.size() > 1)
            parent.pop_back();
        ::mkdir(parent.c_str(), 0700);
    }
    ::mkdir(path.c_str(), 0700);
    return ownPrivateFolder(path, true) ? withTrailingSeparator(path) : std::string();
}

} // namespace

std::string runtimeDirectory() {
    if (const std::optional<std::string> xdg = environmentVariable("XDG_RUNTIME_DIR");
        xdg && !xdg->empty() && (*xdg)[0] == kDirSeparator) {
        if (ownPrivateFolder(*xdg, false))
            return withTrailingSeparator(*xdg);
    }
    const std::string uid = std::to_string(::getuid());
    if (std::string temp = privateFolderAt(tempDirectory() + "folidex-runtime-" + uid, false); !temp.empty())
        return temp;
    // Another user holds that name in the shared temporary folder: a folder in the user's own home.
    const std::optional<std::string> cache = environmentVariable("XDG_CACHE_HOME");
    return privateFolderAt((cache && !cache->empty() && (*cache)[0] == kDirSeparator ? withTrailingSeparator(*cache)
                                                                                     : homeDirectory() + ".cache/") +
                               "folidex-runtime",
                           true);
}

std::string documentsDirectory() {
    const std::string home = homeDirectory();
    // The desktop's own setting, as xdg-user-dir reads it: XDG_DOCUMENTS_DIR="$HOME/..." or an
    // absolute path, in user-dirs.dirs of the configuration folder.
    const std::optional<std::string> config = environmentVariable("XDG_CONFIG_HOME");
    std::ifstream dirs(
        (config && !config->empty() && (*config)[0] == '/' ? withTrailingSeparator(*config) : home + ".config/") +
        "user-dirs.dirs");
    for (std::string line; std::getline(dirs, line);) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0)
            value = home + value.substr(value.size() > 5 && value[5] == '/' ? 6 : 5);
        if (!value.empty() && value[0] == '/' && directoryExists(value))
            return withTrailingSeparator(value);
    }
    if (directoryExists(home + "Documents"))
        return home + "Documents/";
    return home;
}

CalendarDate SystemClock::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

} // namespace folidex
