// folidex-cli users: the Palm Desktop users that --install can name, the last one to synchronise marked.
#include "cli/Cli.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "palmdesktop/PalmDesktop.h"
#include "platform/CodePage.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::cli {

namespace {

// Characters, not bytes, for the columns of a UTF-8 terminal.
std::size_t width(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

void listUsers(const std::string& codePage, std::ostream& out) {
    const PalmDesktop users;
    if (users.userCount() == 0) {
        out << "No Palm Desktop users";
        if (users.desktopPath().empty())
            out << " (no Palm Desktop in " << users.keysLocation() << ")";
        else
            out << " in " << users.desktopPath();
        out << '\n';
        return;
    }
    out << "Palm Desktop folder: " << users.desktopPath() << " (keys in " << users.keysLocation() << ")\n";
    std::vector<std::string> names;
    std::size_t column = 4;
    for (int i = 0; i < users.userCount(); ++i) {
        names.push_back(shownText(users.userName(i), codePage));
        column = std::max(column, width(names.back()));
    }
    out << "  index  " << std::string("name").append(column - 4, ' ') << "  number  folder\n";
    // Only a user whose name is the recorded last user name is marked; lastUserIndex() is 0 otherwise.
    const int last = users.userName(users.lastUserIndex()) == users.lastUserName() ? users.lastUserIndex() : -1;
    for (int i = 0; i < users.userCount(); ++i) {
        const std::string index = std::to_string(i);
        const std::string& name = names[static_cast<std::size_t>(i)];
        const std::string number = std::to_string(users.userNumber(i));
        out << (i == last ? "* " : "  ") << std::string(5 - std::min<std::size_t>(5, index.size()), ' ') << index
            << "  " << name << std::string(column - width(name), ' ') << "  "
            << std::string(6 - std::min<std::size_t>(6, number.size()), ' ') << number << "  " << users.userDirectory(i)
            << '\n';
    }
    if (last >= 0)
        out << "* the user who synchronised last\n";
}

} // namespace

void addUsersCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("users", "List the Palm Desktop users that --install USER can name");
    auto codePage = std::make_shared<std::string>();
    addCodePageOption(cmd, *codePage);
    cmd->callback([codePage, &streams, &status] {
        status = runOne(streams, "users", [&] { listUsers(deviceCodePage(*codePage), streams.out); });
    });
}

} // namespace folidex::cli
