#include "cli/Cli.h"

#include "cli/Commands.h"
#include "core/Version.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <istream>
#include <ostream>
#include <string_view>
#include <utility>

namespace folidex::cli {

namespace {

// What a command prints is its answer (a header, a record list, the paths it wrote): when it could not
// all be written, the run failed, whatever its work did.
int checkedStatus(int status, CliStreams& streams) {
    if (streams.out.flush())
        return status;
    streams.err << "folidex-cli: Cannot write to standard output: what the command printed is lost\n";
    return status == kExitUsage ? kExitUsage : kExitFailed;
}

} // namespace

int runCli(const std::vector<std::string>& args, CliStreams& streams) {
    CLI::App app{"folidex-cli: makes and handles Palm database files (.pdb, .prc), above all Palm DOC e-books.",
                 "folidex-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("folidex-cli ") + kVersion, "Print the version and exit");
    app.footer("Exit status: 0 when every entry was done, 1 when any entry failed (its message names the file)\n"
               "or standard output could not be written, 2 for a usage error (an unknown command or option,\n"
               "a missing or wrong value).");
    int status = 0;
    // Setting up a command's options takes longer than the whole work of many a command, so a line
    // that names a command gets that one alone. One that names none (the top level's help, an unknown
    // command) gets them all, for the help and the errors that list them; the version flag, when it
    // comes first, answers before any command is looked at.
    using AddCommand = void (*)(CLI::App&, CliStreams&, int&);
    static constexpr std::pair<std::string_view, AddCommand> commands[] = {
        {"ebook", addEbookCommand},     {"extract", addExtractCommand}, {"store", addStoreCommand},
        {"unstore", addUnstoreCommand}, {"merge", addMergeCommand},     {"info", addInfoCommand},
        {"users", addUsersCommand},     {"dump", addDumpCommand},
    };
    const std::string_view first = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
    bool named = false;
    for (const auto& [name, add] : commands) {
        if (first == name) {
            add(app, streams, status);
            named = true;
        }
    }
    if (!named && first != "--version") {
        for (const auto& [name, add] : commands)
            add(app, streams, status);
    }

    std::vector<std::string> rev; // CLI11 takes the arguments reversed, without the program name
    if (!args.empty())
        rev.assign(args.rbegin(), args.rend() - 1);
    try {
        app.parse(std::move(rev));
    } catch (const CLI::ParseError& e) {
        // CLI11 has a code of its own for every kind of usage error; scripts get one.
        return checkedStatus(app.exit(e, streams.out, streams.err) == 0 ? kExitDone : kExitUsage, streams);
    } catch (const std::exception& e) {
        streams.err << "folidex-cli: " << e.what() << '\n';
        return checkedStatus(kExitFailed, streams);
    }
    return checkedStatus(status, streams);
}

} // namespace folidex::cli
