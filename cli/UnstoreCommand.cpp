// folidex-cli unstore
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addUnstoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("unstore", "Take stored files out of Palm databases");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: unstore is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
