#include "cli/Cli.h"

#include "cli/Commands.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <istream>
#include <ostream>

namespace folidex::cli {

int runCli(const std::vector<std::string>& args, CliStreams& streams) {
    CLI::App app{"folidex-cli: makes and handles Palm database files (.pdb, .prc), above all Palm DOC e-books.",
                 "folidex-cli"};
    app.require_subcommand(1);
    int status = 0;
    addEbookCommand(app, streams, status);
    addExtractCommand(app, streams, status);
    addStoreCommand(app, streams, status);
    addUnstoreCommand(app, streams, status);
    addMergeCommand(app, streams, status);
    addInfoCommand(app, streams, status);
    addUsersCommand(app, streams, status);
    addDumpCommand(app, streams, status);

    std::vector<std::string> rev; // CLI11 takes the arguments reversed, without the program name
    if (!args.empty())
        rev.assign(args.rbegin(), args.rend() - 1);
    try {
        app.parse(std::move(rev));
    } catch (const CLI::ParseError& e) {
        return app.exit(e, streams.out, streams.err);
    } catch (const std::exception& e) {
        streams.err << "folidex-cli: " << e.what() << '\n';
        return 1;
    }
    return status;
}

} // namespace folidex::cli
