// folidex-cli unstore: the files kept in storage databases, written back out.
#include "cli/Cli.h"
#include "cli/CliTaskHost.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "transfer/FileRetrieve.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct UnstoreOptions {
    std::string outDir;
    std::vector<std::string> files;
};

void runUnstore(const UnstoreOptions& opts, CliStreams& streams, int& status) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar);
    try {
        if (!opts.outDir.empty() && !directoryExists(opts.outDir))
            throw Error("Cannot write into \"" + opts.outDir + "\": no such directory");
        FileRetrieveOptions options;
        options.ToFileDir = opts.outDir;
        options.onEntryFailed = [&host](const std::string& text) { host.error(text); };
        BtnC2Click(opts.files, options, host);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    status = host.failed() ? 1 : 0;
}

} // namespace

void addUnstoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<UnstoreOptions>();
    CLI::App* cmd = app.add_subcommand("unstore", "Take stored files back out of storage databases");
    cmd->add_option("--out-dir", opts->outDir, "Write the files into DIR (default: the current folder)");
    cmd->add_option("PDB", opts->files, "Storage databases (.pdb)")->required();
    cmd->callback([opts, &streams, &status] { runUnstore(*opts, streams, status); });
}

} // namespace folidex::cli
