#pragma once
// The Palm Desktop installation of the current user: where it keeps its data, who synchronised last,
// the HotSync users of its users file, and the install queue of each user.
//
// An object is made for one use: construction reads the registry and the users file, the operations
// answer from what was read, and InstallFile reopens the registry to set the install flag.
//
// Registry, under HKEY_CURRENT_USER: the base key is "Software\U.S. Robotics" when it opens, else
// "Software\Palm Computing"; below it "Pilot Desktop\Preferences" "LastUserName" (read into a 32-byte
// buffer), "Pilot Desktop\Core" "Path" (a 256-byte buffer) and "Pilot Desktop\HotSync Manager"
// "Install<user number>" (a DWORD set to 1). A value that does not fit its buffer is not read. The
// stored path is taken as a native path of this system.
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
#include "core/Install.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct PalmUser {
    std::uint16_t userNumber = 0;
    std::array<char, 32> name{};      // NUL-terminated, at most 31 bytes
    std::array<char, 32> directory{}; // NUL-terminated, at most 31 bytes
};

// Receives a message for the user: its text and its caption, shown as an error box with OK.
using PalmMessageSink = std::function<void(const std::string& text, const std::string& caption)>;

class TPalmUserData : public InstallTarget {
public:
    // Reads the registry and the users file; shows nothing. Messages of InstallFile go to sink (none
    // when it is empty).
    explicit TPalmUserData(PalmMessageSink sink = {});

    int UserCount() const { return m_userCount; } // 0..255
    int LastUserIndex() const { return m_lastUserIndex; }
    std::string DesktopPath() const;
    std::string LastUserName() const;

    // For an index outside 0..UserCount()-1: 0 and empty texts.
    std::uint16_t UserNumber(int index) const;
    std::string UserName(int index) const;
    std::string UserDirectory(int index) const;

    // Copies source into "<DesktopPath>/<UserDirectory(index)>/Install/<file name of source>" (the
    // Install folder is made when missing, its parent never), replacing a file of that name, then sets
    // "Install<UserNumber(index)>" = 1 under "Pilot Desktop\HotSync Manager". True when both happened.
    // False, copying nothing, when there are no users, the index is outside the list or the user's
    // folder name is not one plain folder name (empty, "." or "..", or holding a separator). When the
    // base key has gone since construction the sink gets "The Palm Desktop software is not correctly
    // installed." with the caption "Install"; the copied file stays. After false, failureReason() says
    // why (the copy's or the registry's error text, naming the file).
    bool InstallFile(int index, const std::string& source);

    // InstallTarget
    int userCount() const override { return UserCount(); }
    bool installFile(int userIndex, const std::string& path) override { return InstallFile(userIndex, path); }
    std::string failureReason() const override { return m_failureReason; }

    // Parses a users file's bytes into users, setting lastUserIndex to the last user whose name equals
    // lastUserName byte for byte. Never reads outside data.
    static std::vector<PalmUser> ReadUsersFile(std::string_view data, std::string_view lastUserName,
                                               int& lastUserIndex);

private:
    bool validIndex(int index) const { return index >= 0 && index < m_userCount; }

    PalmMessageSink m_sink;
    int m_userCount = 0;
    int m_lastUserIndex = 0;
    std::array<char, 256> m_desktopPath{};
    std::array<char, 32> m_lastUserName{};
    std::vector<PalmUser> m_users;
    std::string m_failureReason;
};

} // namespace folidex
