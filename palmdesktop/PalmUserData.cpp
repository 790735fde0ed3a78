#include "palmdesktop/PalmUserData.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace folidex {

namespace {

constexpr const char* kBaseKeys[] = {"Software\\U.S. Robotics", "Software\\Palm Computing"};

RegistryKey openBaseKey() {
    for (const char* path : kBaseKeys) {
        RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, path);
        if (key)
            return key;
    }
    return {};
}

template <std::size_t N> std::string untilNul(const std::array<char, N>& field) {
    return std::string(field.data(), std::find(field.begin(), field.end(), '\0') - field.begin());
}

// Copies text into a NUL-terminated field, cut to the field's size less one.
template <std::size_t N> void putField(std::array<char, N>& field, std::string_view text) {
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

// One plain folder name: what a user's folder must be so that the install stays inside Palm Desktop's.
bool plainFolderName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string_view::npos;
}

} // namespace

TPalmUserData::TPalmUserData(PalmMessageSink sink) : m_sink(std::move(sink)) {
    RegistryKey base = openBaseKey();
    if (!base)
        return;
    if (RegistryKey prefs = base.openKey("Pilot Desktop\\Preferences")) {
        const RegistryString last = prefs.readString("LastUserName", m_lastUserName.size());
        if (last.ok())
            putField(m_lastUserName, last.text);
    }
    if (RegistryKey core = base.openKey("Pilot Desktop\\Core")) {
        const RegistryString path = core.readString("Path", m_desktopPath.size());
        if (path.ok()) {
            putField(m_desktopPath, path.text);
            Bytes data;
            try {
                data = readFile(DesktopPath() + kDirSeparator + "users.dat");
            } catch (const Error&) {
                return; // no readable users file: no users
            }
            m_users = ReadUsersFile(data, LastUserName(), m_lastUserIndex);
            m_userCount = static_cast<int>(m_users.size());
        }
    }
}

std::vector<PalmUser> TPalmUserData::ReadUsersFile(std::string_view data, std::string_view lastUserName,
                                                   int& lastUserIndex) {
    std::vector<PalmUser> users;
    if (data.empty())
        return users;
    const std::size_t count = static_cast<unsigned char>(data[0]);
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(data[at]); };
    std::size_t e = 13;
    for (std::size_t i = 0; i < count; ++i) {
        // The fixed part and the name's length byte.
        if (e + 5 > data.size())
            break;
        PalmUser user;
        user.userNumber = static_cast<std::uint16_t>(byte(e) | (byte(e + 1) << 8));
        const std::size_t nameLength = byte(e + 4);
        std::size_t at = e + 5;
        if (at + nameLength + 1 > data.size())
            break;
        putField(user.name, data.substr(at, nameLength));
        at += nameLength;
        const std::size_t dirLength = byte(at);
        ++at;
        if (at + dirLength + 1 > data.size()) // the folder name and the byte after it
            break;
        putField(user.directory, data.substr(at, dirLength));
        at += dirLength + 1;

        users.push_back(user);
        if (untilNul(user.name) == lastUserName)
            lastUserIndex = static_cast<int>(i); // of several equal names the last one counts

        if (i + 1 < count) {
            // The marker scan: a 0x01 takes the byte after it along; 0x01 0x80 ends the scan.
            bool found = false;
            while (at < data.size()) {
                if (byte(at) != 0x01) {
                    ++at;
                    continue;
                }
                if (at + 1 >= data.size()) {
                    at = data.size();
                    break;
                }
                const bool marker = byte(at + 1) == 0x80;
                at += 2;
                if (marker) {
                    found = true;
                    break;
                }
            }
            if (!found)
                break; // the file ends before the next entry
            e = at;
        }
    }
    return users;
}

std::string TPalmUserData::DesktopPath() const {
    return untilNul(m_desktopPath);
}
std::string TPalmUserData::LastUserName() const {
    return untilNul(m_lastUserName);
}

std::uint16_t TPalmUserData::UserNumber(int index) const {
    return validIndex(index) ? m_users[static_cast<std::size_t>(index)].userNumber : 0;
}

std::string TPalmUserData::UserName(int index) const {
    return validIndex(index) ? untilNul(m_users[static_cast<std::size_t>(index)].name) : std::string();
}

std::string TPalmUserData::UserDirectory(int index) const {
    return validIndex(index) ? untilNul(m_users[static_cast<std::size_t>(index)].directory) : std::string();
}

bool TPalmUserData::InstallFile(int index, const std::string& source) {
    m_failureReason.clear();
    auto fail = [&](std::string reason) {
        m_failureReason = std::move(reason);
        return false;
    };
    if (m_userCount == 0)
        return fail("there are no Palm Desktop users");
    if (!validIndex(index))
        return fail("there is no Palm Desktop user " + std::to_string(index));
    const std::string folder = UserDirectory(index);
    if (!plainFolderName(folder))
        return fail("the folder name \"" + folder + "\" of the Palm Desktop user \"" + UserName(index) +
                    "\" is not one folder's name");

    // Joined as they stand: a path that ends in a separator gives two in a row, which the system reads
    // as one.
    const std::string installDir = DesktopPath() + kDirSeparator + folder + kDirSeparator + "Install";
    createDirectory(installDir); // this level only; failure is fine
    const std::string target = installDir + kDirSeparator + fileNamePart(source);
    try {
        copyFileAtomic(source, target);
    } catch (const Error& e) {
        return fail(e.what());
    }

    RegistryKey base = openBaseKey();
    if (!base) {
        if (m_sink)
            m_sink("The Palm Desktop software is not correctly installed.", "Install");
        return fail("the Palm Desktop registry key has gone from " + Registry::location());
    }
    RegistryKey hotSync = base.openKey("Pilot Desktop\\HotSync Manager");
    if (!hotSync)
        return fail("the registry key " + base.path() + "\\Pilot Desktop\\HotSync Manager is missing");
    try {
        hotSync.writeDword("Install" + std::to_string(UserNumber(index)), 1);
    } catch (const Error& e) {
        return fail(e.what()); // names the value, the key and the registry file, with the reason
    }
    return true;
}

} // namespace folidex
