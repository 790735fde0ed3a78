// folidex-cli users
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addUsersCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("users", "List the Palm Desktop users");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: users is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
