// folidex-cli store
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addStoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("store", "Store files inside Palm databases");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: store is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
