/*
 * Finds the index of the user a command line names, trying the listed names before reading the
 * text as a number. A user named "1" therefore wins over the user at index 1.
 */
#include "palmdesktop/InstallQueue.h"

#include "core/Error.h"
#include "platform/Registry.h"

#include <charconv>

namespace folidex {

int resolveInstallUser(const TPalmUserData& users, std::string_view user) {
    const int count = users.UserCount();
    if (count == 0)
        throw Error("Cannot install to Palm Desktop user \"" + std::string(user) +
                    "\": there are no Palm Desktop users (no Palm Desktop found in " + Registry::location() + ")");
    for (int i = 0; i < count; ++i)
        if (users.UserName(i) == user)
            return i;
    int index = -1;
    const char* end = user.data() + user.size();
    const auto [ptr, ec] = std::from_chars(user.data(), end, index);
    // The whole text must be digits within the list: "2x" stops early and is refused, as is "2"
    // with two users.
    if (!user.empty() && ec == std::errc() && ptr == end && index >= 0 && index < count)
        return index;
    std::string list;
    for (int i = 0; i < count; ++i)
        list += (i ? ", " : "") + std::to_string(i) + " \"" + users.UserName(i) + "\"";
    throw Error("Cannot install to Palm Desktop user \"" + std::string(user) + "\": no user of that name or index (" +
                list + ")");
}

} // namespace folidex
