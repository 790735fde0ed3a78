// folidex-cli ebook
#include <CLI/CLI.hpp>

#include <ostream>

#include "cli/Cli.h"
#include "cli/Commands.h"

namespace folidex::cli {

void addEbookCommand(CLI::App& app, CliStreams& streams, int& status) {
    CLI::App* cmd = app.add_subcommand("ebook", "Make Palm DOC e-books from text, HTML, documents and directories");
    cmd->allow_extras();
    cmd->callback([&streams, &status] {
        streams.err << "folidex-cli: ebook is not available yet\n";
        status = 2;
    });
}

} // namespace folidex::cli
