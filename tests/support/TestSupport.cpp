#include "support/TestSupport.h"

#include "core/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace folidex::test {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "folidex-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // Undo read-only folders that fault tests leave behind, then remove everything.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    const std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    writeAll(p, bytes);
    return p;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string sourceDir() {
    const char* s = std::getenv("FOLIDEX_SOURCE_DIR");
    return s ? s : ".";
}

const std::string& proseText() {
    static const std::string text = [] {
        const std::string path = sourceDir() + "/tests/data/prose.txt";
        if (!exists(path))
            throw std::runtime_error("the test text " + path + " is missing");
        return readAll(path);
    }();
    return text;
}

std::string binDir() {
    const char* s = std::getenv("FOLIDEX_BIN_DIR");
    return s ? s : ".";
}

std::string hexBytes(std::string_view hex) {
    std::string out;
    int nibbles = 0;
    int value = 0;
    for (const char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            continue;
        value = value * 16 + d;
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = value = 0;
        }
    }
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (!s.empty())
            s.push_back(' ');
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_old)
        ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

std::string palmUserEntry(int number, std::string_view name, std::string_view folder) {
    std::string e{static_cast<char>(number & 0xFF), static_cast<char>(number >> 8), 0, 0};
    e.push_back(static_cast<char>(name.size()));
    e += name;
    e.push_back(static_cast<char>(folder.size()));
    e += folder;
    return e + '\0';
}

PalmDesktopFixture::PalmDesktopFixture(const TempDir& dir)
    : install(dir.path() + "Palm/BobF/Install/"), temp(dir.path() + "tmp/"),
      m_registry("FOLIDEX_REGISTRY", dir.file("registry.reg")), m_temp("TMPDIR", temp) {
    dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
                              "\"Path\"=\"" +
                                  dir.path() +
                                  "Palm\"\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n");
    dir.write("Palm/users.dat", std::string(1, '\x01') + std::string(12, '\0') + palmUserEntry(3, "Bob", "BobF"));
    fs::create_directories(dir.path() + "Palm/BobF");
    fs::create_directories(temp);
}

void makeWinePrefix(const std::string& folder, std::string_view sections) {
    fs::create_directories(folder + "/drive_c");
    fs::create_directories(folder + "/dosdevices");
    fs::create_directory_symlink("../drive_c", folder + "/dosdevices/c:");
    writeAll(folder + "/user.reg", "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                                   "\n#arch=win32\n\n" +
                                       std::string(sections));
}

FakeWineServer::FakeWineServer(const std::string& prefix, const std::string& root, const std::string& debianName) {
    struct stat st {};
    if (::stat(prefix.c_str(), &st) != 0)
        throw std::runtime_error("no prefix " + prefix);
    char server[64];
    std::snprintf(server, sizeof server, "/server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    if (!debianName.empty())
        writeAll(prefix + "/wineserver", debianName + "\n");
    m_folder = root + "/" + (debianName.empty() ? ".wine-" + std::to_string(::getuid()) : debianName) + server;
    fs::create_directories(m_folder);
    const std::string path = m_folder + "/socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, std::min(path.size(), sizeof address.sun_path - 1));
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_fd, 4) != 0)
        throw std::runtime_error("cannot listen on " + path);
}

FakeWineServer::~FakeWineServer() {
    die();
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

void FakeWineServer::die() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void RecordingHost::entryDone(const EntryReport& entry) {
    entries.push_back(entry);
    if (entry.outcome == EntryOutcome::Written)
        written.push_back(entry.output);
    if (entry.prompt)
        prompts.push_back(*entry.prompt);
}

void RemovingHost::entryDone(const EntryReport& entry) {
    RecordingHost::entryDone(entry);
    if (written.size() == 1 && entry.outcome == EntryOutcome::Written)
        fs::remove(victim);
}

TaskSetup windowSetup(std::int32_t runDate, InstallQueue* queue) {
    return TaskSetup{runDate, queue, FailurePolicy::StopTask, "CP1252"};
}

TaskSetup commandLineSetup(std::int32_t runDate, InstallQueue* queue) {
    return TaskSetup{runDate, queue, FailurePolicy::NextEntry, "CP1252"};
}

std::vector<std::string> problems(const TaskReport& report) {
    std::vector<std::string> texts;
    for (const EntryReport& e : report.entries)
        if (e.outcome != EntryOutcome::Written)
            texts.push_back(e.message);
    return texts;
}

Bytes TestDatabase::bytes() const {
    DatabaseHeader h = header;
    h.recordCount = static_cast<std::uint16_t>(records.size());
    Bytes db;
    appendHeader(db, h);
    std::size_t at = kRecordListOffset + RecordEntry::Size * records.size() + gap;
    for (std::size_t i = 0; i < records.size(); ++i) {
        appendRecordEntry(
            db, {static_cast<std::uint32_t>(at), recordAttributes, static_cast<std::uint32_t>(firstUniqueId + i)});
        at += records[i].size();
    }
    appendZeros(db, gap);
    for (const std::string& r : records)
        db += r;
    return db;
}

Bytes makeDatabase(std::string_view name, std::string_view typeCreator, const std::vector<std::string>& records,
                   std::size_t gap) {
    TestDatabase d;
    d.header.setTitle(name);
    d.header.type = DatabaseHeader::code(typeCreator.substr(0, 4));
    d.header.creator = DatabaseHeader::code(typeCreator.size() > 4 ? typeCreator.substr(4) : std::string_view());
    d.records = records;
    d.gap = gap;
    return d.bytes();
}

std::string docRecord0(int compression) {
    DocHeader d;
    d.compression = static_cast<std::uint16_t>(compression);
    Bytes b;
    appendDocHeader(b, d);
    return b;
}

std::string mobiRecord0(int encryption) {
    std::string r = docRecord0(2);
    r[12] = static_cast<char>(encryption >> 8);
    r[13] = static_cast<char>(encryption & 0xFF);
    r += "MOBI";
    r += std::string("\0\0\0\xE8\0\0\0\x02\0\0\xFD\xE9", 12); // header length 232, a book, UTF-8
    return r;
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe for the child";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no child";
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t w = ::write(fds[1], text.data() + done, text.size() - done);
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        ::_exit(0); // no test framework teardown in the child
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += " (the child process did not end normally)";
    return text;
}

namespace {

bool writeText(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of the process's own: as root directly, else inside a user namespace where this
// user is root.
bool ownMountNamespace() {
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeText("/proc/self/setgroups", "deny") &&
           writeText("/proc/self/uid_map", "0 " + uid + " 1") && writeText("/proc/self/gid_map", "0 " + gid + " 1");
}

} // namespace

std::string fillableDiskAt(const std::string& dir, std::size_t bytes) {
    if (!ownMountNamespace() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {};
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return {};
    return std::strerror(ENOSPC);
}

std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

} // namespace folidex::test
