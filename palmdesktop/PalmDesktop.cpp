#include "palmdesktop/PalmDesktop.h"

#include "core/Error.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace folidex {

namespace {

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

PalmDesktop::PalmDesktop() : m_keys(findPalmDesktopKeys()) {
    if (!m_keys->found())
        return;
    const RegistryString last = m_keys->lastUserName(m_lastUserName.size());
    if (last.ok())
        putField(m_lastUserName, last.text);
    const RegistryString path = m_keys->desktopPath(256);
    if (!path.ok())
        return;
    m_desktopPath = path.text;
    Bytes data;
    try {
        data = readFile(desktopPath() + kDirSeparator + "users.dat");
    } catch (const Error&) {
        return; // no readable users file: no users
    }
    m_users = readUsersFile(data, lastUserName(), m_lastUserIndex);
    m_userCount = static_cast<int>(m_users.size());
}

std::vector<PalmUser> PalmDesktop::readUsersFile(std::string_view data, std::string_view lastUserName,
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

std::string PalmDesktop::desktopPath() const {
    return m_desktopPath;
}
std::string PalmDesktop::lastUserName() const {
    return untilNul(m_lastUserName);
}

std::uint16_t PalmDesktop::userNumber(int index) const {
    return validIndex(index) ? m_users[static_cast<std::size_t>(index)].userNumber : 0;
}

std::string PalmDesktop::userName(int index) const {
    return validIndex(index) ? untilNul(m_users[static_cast<std::size_t>(index)].name) : std::string();
}

std::string PalmDesktop::userDirectory(int index) const {
    return validIndex(index) ? untilNul(m_users[static_cast<std::size_t>(index)].directory) : std::string();
}

int PalmDesktop::findUser(std::string_view user, std::string_view chosenCodePage) const {
    if (m_userCount == 0)
        throw Error("Cannot install to Palm Desktop user \"" + std::string(user) +
                    "\": there are no Palm Desktop users (no Palm Desktop found in " + keysLocation() + ")");
    const std::string codePage = deviceCodePage(chosenCodePage);
    const std::string listed = hostToDevice(user, codePage).text;
    for (int i = 0; i < m_userCount; ++i)
        if (userName(i) == listed)
            return i;
    int index = -1;
    const char* end = user.data() + user.size();
    const auto [ptr, ec] = std::from_chars(user.data(), end, index);
    if (!user.empty() && ec == std::errc() && ptr == end && index >= 0 && index < m_userCount)
        return index;
    std::string list;
    for (int i = 0; i < m_userCount; ++i)
        list += (i ? ", " : "") + std::to_string(i) + " \"" + fromCodePage(userName(i), codePage) + "\"";
    throw Error("Cannot install to Palm Desktop user \"" + std::string(user) + "\": no user of that name or index (" +
                list + ")");
}

std::string PalmDesktop::install(int index, const std::string& source) const {
    const std::string cannot =
        "Cannot queue \"" + source + "\" for the Palm Desktop user \"" + userName(index) + "\": ";
    if (m_userCount == 0)
        throw Error(cannot + "there are no Palm Desktop users");
    if (!validIndex(index))
        throw Error(cannot + "no user of index " + std::to_string(index));
    const std::string folder = m_keys->folderName(userDirectory(index));
    if (!plainFolderName(folder))
        throw Error(cannot + "the user's folder name \"" + folder + "\" is not one plain folder name");
    if (const std::string blocked = m_keys->installBlocked(); !blocked.empty())
        throw Error(cannot + blocked);

    // Joined as they stand: a path that ends in a separator gives two in a row, which the system reads
    // as one.
    const std::string installDir = desktopPath() + kDirSeparator + folder + kDirSeparator + "Install";
    if (!directoryExists(installDir))
        createDirectory(installDir); // this level only; when it fails, the copy says why
    // A file still waiting under that name is someone's book: never replaced, the copy takes the
    // first free name of book.pdb, book1.pdb, ... (claimed, so runs at the same time each get one).
    const std::string name = fileNamePart(source);
    const std::size_t dot = name.rfind('.');
    const std::string stem = installDir + kDirSeparator + (dot == std::string::npos ? name : name.substr(0, dot));
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string target;
    try {
        const InputFile in(source);
        OutputFile out(stem + ext, OutputOptions::numbered([=](int n) { return stem + std::to_string(n) + ext; }));
        out.copyFrom(in, 0, in.size());
        target = out.commit();
    } catch (const Error& e) {
        throw Error(cannot + e.what());
    }

    bool flagSet = false;
    try {
        flagSet = m_keys->setInstallFlag(userNumber(index));
    } catch (const Error& e) {
        throw Error(cannot + e.what());
    }
    if (!flagSet)
        throw Error("The Palm Desktop software is not correctly installed.");
    return target;
}

} // namespace folidex
