// folidex-cli unstore: the files kept in storage databases, written back out.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "transfer/UnstoreFiles.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct UnstoreCliOptions {
    std::string outDir;
    std::string codePage;
    std::vector<std::string> files;
    bool force = false;
};

TaskReport runUnstore(const UnstoreCliOptions& o, TaskHost& host) {
    if (!o.outDir.empty() && !directoryExists(o.outDir))
        throw Error("Cannot write into \"" + o.outDir + "\": no such directory");
    UnstoreRequest request;
    request.sources = o.files;
    request.options.folder = o.outDir;
    request.setup = commandLineSetup(o.codePage);
    return unstoreFiles(request, host);
}

} // namespace

void addUnstoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<UnstoreCliOptions>();
    CLI::App* cmd = app.add_subcommand("unstore", "Take stored files back out of storage databases");
    cmd->add_option("--out-dir", o->outDir, "Write the files into DIR (default: the current folder)");
    addCodePageOption(cmd, o->codePage);
    cmd->add_option("PDB", o->files, "Storage databases (.pdb)")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runUnstore(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
