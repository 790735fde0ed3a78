#pragma once
// A Wine prefix: the folder where Wine keeps a Windows installation ($WINEPREFIX, else ~/.wine), with
// its registry file of the current user (user.reg, see WineRegistry.h) and its drives: dosdevices/
// holds a link per drive letter ("c:" to ../drive_c, "z:" to /).
#include <string>
#include <string_view>

namespace folidex {

class WinePrefix {
public:
    // The prefix Wine would use: $WINEPREFIX when set, else $HOME/.wine.
    static WinePrefix fromEnvironment();

    // folder: the prefix; serverRoot: where wineserver makes its folders (/tmp).
    explicit WinePrefix(std::string folder, std::string serverRoot = "/tmp");

    const std::string& folder() const { return m_folder; }
    std::string userRegistry() const; // folder/user.reg

    // A Windows path ("C:\Program Files\Palm") as a path of this system, through the drive's link in
    // dosdevices/ (drive_c for C: when that link is missing). Each level that exists in another letter
    // case is taken as it is spelt on disk, as Wine does. Empty when the path starts with no drive
    // letter or nothing maps the drive.
    std::string unixPath(std::string_view windowsPath) const;

    // True when a wineserver serves this prefix, which then holds the registry in memory and writes it
    // back over any change made to the file: its socket takes a connection. The socket is
    // <serverRoot>/.wine-<uid>/server-<device>-<inode>/socket after the prefix folder's device and
    // inode numbers, or, with Debian's Wine, <serverRoot>/<name>/server-<device>-<inode>/socket, where
    // the file "wineserver" in the prefix holds the name.
    bool wineRunning() const;

private:
    std::string m_folder;
    std::string m_serverRoot;
};

} // namespace folidex
