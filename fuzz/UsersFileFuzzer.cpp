// PalmDesktop::readUsersFile on any bytes, with the last user's name taken from the first bytes: never more users
// than the count byte announces, every name and folder name ends within its field, and the last user's
// index is one of the users read (or 0) and names that user.
#include "fuzz/FuzzSupport.h"
#include "palmdesktop/PalmDesktop.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 8, size - 1);
    const std::string lastName(reinterpret_cast<const char*>(data + 1), nameLength);
    const std::string_view file = fuzz::bytesOf(data + 1 + nameLength, size - 1 - nameLength);
    int lastIndex = -7;
    const std::vector<PalmUser> users = PalmDesktop::readUsersFile(file, lastName, lastIndex);
    check(users.size() <= (file.empty() ? 0 : static_cast<unsigned char>(file[0])));
    for (const PalmUser& u : users) {
        check(std::memchr(u.name.data(), 0, u.name.size()) != nullptr);
        check(std::memchr(u.directory.data(), 0, u.directory.size()) != nullptr);
    }
    check(lastIndex == -7 || lastIndex == 0 || (lastIndex > 0 && static_cast<std::size_t>(lastIndex) < users.size()));
    if (lastIndex > 0)
        check(std::string(users[static_cast<std::size_t>(lastIndex)].name.data()) == lastName);
    return 0;
}
