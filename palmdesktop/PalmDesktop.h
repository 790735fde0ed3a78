#pragma once
// The Palm Desktop installation of the current user: where it keeps its data, who synchronised last,
// the HotSync users of its users file, and the install queue of each user.
//
// An object is made for one use: construction reads the registry and the users file, the operations
// answer from what was read, and install reopens the registry to set the install flag.
//
// Registry, under HKEY_CURRENT_USER: the base key is "Software\U.S. Robotics" when it opens, else
// "Software\Palm Computing"; below it "Pilot Desktop\Preferences" "LastUserName" (read into a 32-byte
// buffer), "Pilot Desktop\Core" "Path" (a 256-byte buffer) and "Pilot Desktop\HotSync Manager"
// "Install<user number>" (a DWORD set to 1). A value that does not fit its buffer is not read. The
// keys are read through PalmDesktopKeys: the program's own, or those of a Wine prefix, whose Windows
// paths are taken through the prefix's drives.
//
// Users file "<Path><separator>users.dat": byte 0 the user count N, the first entry at offset 13; an
// entry holds a little-endian 16-bit user number, two bytes not read, a length-prefixed name, a
// length-prefixed folder name and one byte not used; between entries the bytes up to and including
// the first 0x01 0x80 pair are skipped (the byte after a 0x01 is never itself the start of a pair).
//
// Where the file is damaged the reader stays safe and quiet: a users file that cannot be read gives no
// users; one that ends before the users its count announces keeps the users read whole before that
// point (UserCount() is then their number). A name or folder name longer than 31 bytes is cut to its
// first 31 bytes, as its 32-byte field holds.
#include "palmdesktop/PalmDesktopKeys.h"
#include "task/Task.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct PalmUser {
    std::uint16_t userNumber = 0;
    std::array<char, 32> name{};      // NUL-terminated, at most 31 bytes
    std::array<char, 32> directory{}; // NUL-terminated, at most 31 bytes
};

class PalmDesktop {
public:
    // Reads the registry and the users file.
    PalmDesktop();

    int userCount() const { return m_userCount; } // 0..255
    int lastUserIndex() const { return m_lastUserIndex; }
    std::string desktopPath() const;
    std::string lastUserName() const;
    // Where the Palm Desktop keys were read, or looked for: the settings file or a Wine prefix.
    std::string keysLocation() const { return m_keys->location(); }

    // For an index outside 0..userCount()-1: 0 and empty texts.
    std::uint16_t userNumber(int index) const;
    std::string userName(int index) const;
    std::string userDirectory(int index) const;

    // The index of the user that a command line's "--install USER" names: a user's name exactly as
    // listed (the first user of that name), or else an index from 0 to userCount()-1 in decimal. The
    // names in the users file are bytes of the device code page codePage (empty: deviceCodePage());
    // nameOrIndex is desktop text. Throws Error when there are no users or nothing matches; its text
    // lists the users, decoded.
    int findUser(std::string_view nameOrIndex, std::string_view codePage = {}) const;

    // Copies source into "<desktopPath>/<userDirectory(index)>/Install/<file name of source>" (the
    // Install folder is made when missing, its parent never); a file still waiting there under that
    // name is kept and the copy takes the first free name with a number before the extension
    // (book1.pdb, book2.pdb, ...). Then sets
    // "Install<userNumber(index)>" = 1 under "Pilot Desktop\HotSync Manager". Returns the copy's path.
    // Throws Error naming the file and the reason, copying nothing, when there are no users, the
    // index is outside the list or the user's folder name is not one plain folder name (empty, "." or
    // "..", or holding a separator), or when the keys cannot be written now (Wine runs on their
    // prefix); when the base key has gone since construction the error is "The Palm Desktop software is
    // not correctly installed." and the copied file stays.
    std::string install(int index, const std::string& source) const;

    // Parses a users file's bytes into users, setting lastUserIndex to the last user whose name equals
    // lastUserName byte for byte. Never reads outside data.
    static std::vector<PalmUser> readUsersFile(std::string_view data, std::string_view lastUserName,
                                               int& lastUserIndex);

private:
    bool validIndex(int index) const { return index >= 0 && index < m_userCount; }

    std::shared_ptr<PalmDesktopKeys> m_keys;
    int m_userCount = 0;
    int m_lastUserIndex = 0;
    std::string m_desktopPath; // a folder of this system: under Wine longer than the 255 bytes of Path
    std::array<char, 32> m_lastUserName{};
    std::vector<PalmUser> m_users;
    std::string m_failureReason;
};

// The install queue the tasks take: each call reads the Palm Desktop state afresh, as every
// installation of the window does.
class PalmDesktopQueue : public InstallQueue {
public:
    int userCount() const override { return PalmDesktop().userCount(); }
    std::string install(int user, const std::string& path) override { return PalmDesktop().install(user, path); }
};

} // namespace folidex
