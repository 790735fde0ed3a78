// folidex-cli info
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addInfoCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("info", "Show or edit a database header");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: info is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
