#include "cli/Cli.h"

#include "cli/Commands.h"
#include "core/Version.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <istream>
#include <ostream>

namespace folidex::cli {

int runCli(const std::vector<std::string>& args, CliStreams& streams) {
    CLI::App app{"folidex-cli: makes and handles Palm database files (.pdb, .prc), above all Palm DOC e-books.",
                 "folidex-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("folidex-cli ") + kVersion, "Print the version and exit");
    app.footer("Exit status: 0 when every entry was done, 1 when any entry failed (its message names the file),\n"
               "2 for a usage error (an unknown command or option, a missing or wrong value).");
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
        // CLI11 has a code of its own for every kind of usage error; scripts get one.
        return app.exit(e, streams.out, streams.err) == 0 ? kExitDone : kExitUsage;
    } catch (const std::exception& e) {
        streams.err << "folidex-cli: " << e.what() << '\n';
        return kExitFailed;
    }
    return status;
}

} // namespace folidex::cli
