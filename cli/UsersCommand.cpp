// folidex-cli users: the Palm Desktop users that --install can name, the last one to synchronise marked.
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "palmdesktop/PalmDesktop.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <exception>
#include <ostream>
#include <string>

namespace folidex::cli {

namespace {

void listUsers(std::ostream& out) {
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
    std::size_t width = 4;
    for (int i = 0; i < users.userCount(); ++i)
        width = std::max(width, users.userName(i).size());
    out << "  index  " << std::string("name").append(width - 4, ' ') << "  number  folder\n";
    // Only a user whose name is the recorded last user name is marked; lastUserIndex() is 0 otherwise.
    const int last = users.userName(users.lastUserIndex()) == users.lastUserName() ? users.lastUserIndex() : -1;
    for (int i = 0; i < users.userCount(); ++i) {
        const std::string index = std::to_string(i);
        const std::string name = users.userName(i);
        const std::string number = std::to_string(users.userNumber(i));
        out << (i == last ? "* " : "  ") << std::string(5 - std::min<std::size_t>(5, index.size()), ' ') << index
            << "  " << name << std::string(width - name.size(), ' ') << "  "
            << std::string(6 - std::min<std::size_t>(6, number.size()), ' ') << number << "  " << users.userDirectory(i)
            << '\n';
    }
    if (last >= 0)
        out << "* the user who synchronised last\n";
}

} // namespace

void addUsersCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("users", "List the Palm Desktop users that --install USER can name");
    cmd->callback([&streams, &status] {
        try {
            listUsers(streams.out);
        } catch (const std::exception& e) {
            streams.err << "folidex-cli: " << e.what() << '\n';
            status = 1;
        }
    });
}

} // namespace folidex::cli
