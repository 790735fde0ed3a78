#include "platform/WinePrefix.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace folidex {

namespace {

bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of folder named name, spelt as on disk when it differs only in letter case.
std::string onDisk(const std::string& folder, std::string_view name) {
    std::error_code ec;
    if (fs::exists(fs::path(folder) / std::string(name), ec))
        return std::string(name);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (sameNoCase(it->path().filename().string(), name))
            return it->path().filename().string();
    return std::string(name);
}

} // namespace

WinePrefix WinePrefix::fromEnvironment() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return WinePrefix(prefix);
    const char* home = std::getenv("HOME");
    return WinePrefix(std::string(home && *home ? home : "") + "/.wine");
}

WinePrefix::WinePrefix(std::string folder, std::string serverRoot)
    : m_folder(std::move(folder)), m_serverRoot(std::move(serverRoot)) {
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
}

std::string WinePrefix::userRegistry() const {
    return m_folder + "/user.reg";
}

std::string WinePrefix::unixPath(std::string_view windowsPath) const {
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return {};
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    std::error_code ec;
    std::string root = m_folder + "/dosdevices/" + drive + ":";
    if (!fs::exists(root, ec)) {
        if (drive != 'c' || !fs::is_directory(m_folder + "/drive_c", ec))
            return {};
        root = m_folder + "/drive_c";
    }
    std::string path = root;
    for (std::string_view rest = windowsPath.substr(2); !rest.empty();) {
        const std::size_t cut = rest.find_first_of("\\/");
        const std::string_view level = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (level.empty() || level == ".")
            continue;
        path += "/" + onDisk(path, level);
    }
    return path;
}

bool WinePrefix::wineRunning() const {
    struct stat st {};
    if (::stat(m_folder.c_str(), &st) != 0)
        return false;
    char server[64];
    std::snprintf(server, sizeof server, "/server-%llx-%llx/socket", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::vector<std::string> sockets{m_serverRoot + "/.wine-" + std::to_string(::getuid()) + server};
    // Debian's Wine makes its folder with a random name and notes the name in the prefix.
    std::ifstream note(m_folder + "/wineserver");
    std::string name;
    if (std::getline(note, name) && !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
        sockets.push_back(m_serverRoot + "/" + name + server);

    for (const std::string& socketPath : sockets) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof address.sun_path)
            continue;
        socketPath.copy(address.sun_path, socketPath.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // A socket left by a wineserver that died refuses the connection.
        const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (answered)
            return true;
    }
    return false;
}

} // namespace folidex
