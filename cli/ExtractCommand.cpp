// folidex-cli extract
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addExtractCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("extract", "Turn DOC e-books back into text");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: extract is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
