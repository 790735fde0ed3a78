#include "platform/Files.h"

#include "core/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace folidex {

const char kDirSeparator = '/';

namespace {

std::string why() {
    return std::strerror(errno);
}

[[noreturn]] void fail(const std::string& what, const std::string& path, const std::string& reason) {
    throw Error(what + " \"" + path + "\": " + reason);
}

} // namespace

Bytes readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("Cannot open file", path, why());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const std::string reason = S_ISDIR(st.st_mode) ? "it is a directory" : why();
        ::close(fd);
        fail("Cannot read file", path, reason);
    }
    Bytes data;
    try {
        // Room for the read that finds the end, so that a file of the size it reports is never copied
        // into a larger buffer.
        data.reserve(static_cast<std::size_t>(st.st_size) + 65536);
        data.resize(static_cast<std::size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        fail("Cannot read file", path, "not enough memory to hold it whole");
    }
    std::size_t got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(data.size() + 65536); // the file grew, or reports no size (a pipe)
        const ssize_t r = ::read(fd, data.data() + got, data.size() - got);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            const std::string reason = why();
            ::close(fd);
            fail("Cannot read file", path, reason);
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

Bytes readFileHead(const std::string& path, std::size_t n) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("Cannot open file", path, why());
    Bytes data(n, '\0');
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, data.data() + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            const std::string reason = errno == EISDIR ? "it is a directory" : why();
            ::close(fd);
            fail("Cannot read file", path, reason);
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

void writeInPlace(const std::string& path, std::uint64_t offset, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        fail("Cannot write file", path, why());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0) {
            const std::string reason = why();
            ::close(fd);
            fail("Cannot write file", path, reason);
        }
        done += static_cast<std::size_t>(w);
    }
    if (::close(fd) != 0)
        fail("Cannot write file", path, why());
}

namespace {

// Closes a descriptor when it goes out of scope.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies exactly size bytes from the current position of from to to, in the system where it can.
// Returns "" or the reason it failed; changed is set when from holds fewer or more bytes than size.
std::string copyBytes(int from, int to, std::uint64_t size, bool& changed) {
    std::uint64_t left = size;
    bool inKernel = true;
    std::string buffer;
    while (left > 0) {
        ssize_t n;
        if (inKernel) {
            n = ::copy_file_range(from, nullptr, to, nullptr,
                                  static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30)), 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::read(from, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno != EINTR)
                    return why();
                done += w < 0 ? 0 : w;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return why();
        }
        if (n == 0) {
            changed = true;
            return "the file changed while it was copied";
        }
        left -= static_cast<std::uint64_t>(n);
    }
    char probe;
    ssize_t more;
    while ((more = ::read(from, &probe, 1)) < 0 && errno == EINTR) {
    }
    if (more > 0) {
        changed = true;
        return "the file changed while it was copied";
    }
    return {};
}

// Writes parts, then (when from >= 0) size bytes from the descriptor from, into a temporary file
// beside path and renames it over path.
void replaceFile(const std::string& path, std::initializer_list<std::string_view> parts, int from = -1,
                 std::uint64_t size = 0, const std::string& source = {}) {
    const std::string dir = directoryPart(path);
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + ".folidex-" + std::to_string(rng() % 1000000000ULL) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        fail("Cannot write file", path, why());
    for (const std::string_view data : parts) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                const std::string reason = why();
                ::close(fd);
                ::unlink(temp.c_str());
                fail("Cannot write file", path, reason);
            }
            done += static_cast<std::size_t>(w);
        }
    }
    if (from >= 0) {
        bool changed = false;
        const std::string reason = copyBytes(from, fd, size, changed);
        if (!reason.empty()) {
            ::close(fd);
            ::unlink(temp.c_str());
            if (changed)
                fail("Cannot read file", source, reason);
            fail("Cannot write file", path, reason);
        }
    }
    if (::close(fd) != 0) {
        const std::string reason = why();
        ::unlink(temp.c_str());
        fail("Cannot write file", path, reason);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string reason = why();
        ::unlink(temp.c_str());
        fail("Cannot write file", path, reason);
    }
}

} // namespace

void writeFileAtomic(const std::string& path, std::string_view data) {
    replaceFile(path, {data});
}

void writeFileAtomic(const std::string& path, std::initializer_list<std::string_view> parts) {
    replaceFile(path, parts);
}

void copyFileAtomic(const std::string& source, const std::string& target) {
    writeFileAtomic(target, readFile(source));
}

void copyFileAtomic(const std::string& source, const std::string& target,
                    const std::function<Bytes(std::uint64_t size)>& head) {
    const FdCloser in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        fail("Cannot open file", source, why());
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        fail("Cannot read file", source, why());
    if (S_ISDIR(st.st_mode))
        fail("Cannot read file", source, "it is a directory");
    if (!S_ISREG(st.st_mode)) { // a pipe or device tells no size: read it whole first
        const Bytes data = readFile(source);
        const Bytes h = head(data.size());
        replaceFile(target, {h, data});
        return;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const Bytes h = head(size);
    replaceFile(target, {h}, in.fd, size, source);
}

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

bool removeFile(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0;
}

void createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    if (ec && !directoryExists(path))
        fail("Cannot create directory", path, ec.message());
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool makeDirectory(const std::string& path) noexcept {
    return ::mkdir(path.c_str(), 0777) == 0;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::vector<std::string> listFiles(const std::string& directory) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::directory_iterator it(fs::path(directory), ec);
    if (ec)
        fail("Cannot list directory", directory, ec.message());
    const std::string base = withTrailingSeparator(directory);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            fail("Cannot list directory", directory, ec.message());
        std::error_code e2;
        if (it->is_regular_file(e2))
            files.push_back(base + it->path().filename().string());
    }
    return files;
}

std::vector<TreeEntry> listTree(const std::string& directory) {
    std::vector<TreeEntry> tree;
    std::error_code ec;
    fs::recursive_directory_iterator it(fs::path(directory), ec), end;
    if (ec)
        fail("Cannot list directory", directory, ec.message());
    for (; it != end; it.increment(ec)) {
        if (ec)
            fail("Cannot list directory", directory, ec.message());
        const fs::path& p = it->path();
        const std::string relative = p.lexically_relative(fs::path(directory)).generic_string();
        const fs::file_status link = it->symlink_status();
        if (fs::is_directory(link))
            tree.push_back({p.string(), relative, true});
        else if (fs::is_symlink(link) && fs::is_directory(it->status()))
            continue;
        else if (fs::is_regular_file(it->status()))
            tree.push_back({p.string(), relative, false});
    }
    return tree;
}

std::string tempDirectory() {
    const char* t = std::getenv("TMPDIR");
    std::string dir = t && *t ? t : "/tmp";
    return withTrailingSeparator(dir);
}

std::string currentDirectory() {
    std::error_code ec;
    const auto p = fs::current_path(ec);
    return withTrailingSeparator(ec ? std::string(".") : p.string());
}

CalendarDate SystemClock::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, 0, 0};
}

} // namespace folidex
