// folidex-cli merge: the records of several databases in one.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "transfer/MergeDatabases.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct MergeCommand {
    MergeRequest request;
    std::string output = "Package.pdb";
    std::string outDir;
    std::string install;
    bool force = false;
};

TaskReport runMerge(MergeCommand& o, TaskHost& host) {
    if (o.output.empty())
        throw Error("--output: the output needs a name");
    MergeRequest& request = o.request;
    MergeOptions& options = request.options;
    completeSetup(request.setup);
    const std::string& codePage = request.setup.codePage;
    if (options.newTitle && hostToDevice(trimBlankBytes(options.title), codePage).text.size() > 31)
        throw Error("--title \"" + options.title + "\": a title takes at most 31 bytes in " + codePage);
    // NAME may carry its folder; --out-dir then names the folder it lies in.
    const std::string nameDir = directoryPart(o.output);
    options.outputName = fileNamePart(o.output);
    if (options.outputName.empty())
        throw Error("--output \"" + o.output + "\": the output needs a file name");
    const std::string folder = nameDir.empty() || o.outDir.empty() || nameDir.front() == kDirSeparator
                                   ? (nameDir.empty() ? o.outDir : nameDir)
                                   : withTrailingSeparator(o.outDir) + nameDir;
    options.destination = destinationFrom(folder, o.install, DestinationKind::IntoFolder, codePage);
    return mergeDatabases(request, host);
}

} // namespace

void addMergeCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<MergeCommand>();
    MergeOptions& options = o->request.options;
    CLI::App* cmd = app.add_subcommand("merge", "Merge the records of several databases into one");
    cmd->add_option("--output", o->output, "The merged database's file name (default \"Package.pdb\")");
    auto* outDir = cmd->add_option("--out-dir", o->outDir, "Write it into DIR (default: the current folder)");
    auto* install = cmd->add_option("--install", o->install, "Queue it for a Palm Desktop user");
    outDir->excludes(install);
    // Each code not given stays the first input's, and so does the title.
    cmd->add_option("--title", options.title, "A new title (default: the first input's)")
        ->each([&options](const std::string&) { options.newTitle = true; });
    cmd->add_option("--type", options.type, "A new type code, at most four characters (default: the first input's)")
        ->each([&options](const std::string& code) { options.newType = !code.empty(); });
    cmd->add_option("--creator", options.creator,
                    "A new creator code, at most four characters (default: the first input's)")
        ->each([&options](const std::string& code) { options.newCreator = !code.empty(); });
    addCodePageOption(cmd, o->request.setup.codePage);
    addDateEpochOption(cmd, options.dateEpoch);
    cmd->add_option("PDB", o->request.sources, "Databases (.pdb, .prc), in order")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runMerge(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
