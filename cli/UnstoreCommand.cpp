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

struct UnstoreCommand {
    UnstoreRequest request;
    bool force = false;
};

TaskReport runUnstore(UnstoreCommand& o, TaskHost& host) {
    UnstoreRequest& request = o.request;
    if (!request.options.folder.empty() && !directoryExists(request.options.folder))
        throw Error("Cannot write into \"" + request.options.folder + "\": no such directory");
    completeSetup(request.setup);
    return unstoreFiles(request, host);
}

} // namespace

void addUnstoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<UnstoreCommand>();
    CLI::App* cmd = app.add_subcommand("unstore", "Take stored files back out of storage databases");
    cmd->add_option("--out-dir", o->request.options.folder, "Write the files into DIR (default: the current folder)");
    addCodePageOption(cmd, o->request.setup.codePage);
    cmd->add_option("PDB", o->request.sources, "Storage databases (.pdb)")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runUnstore(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
