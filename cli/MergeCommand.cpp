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

struct MergeCliOptions {
    std::string output = "Package.pdb";
    std::string outDir;
    std::string install;
    std::string title;
    bool hasTitle = false;
    std::string type;
    std::string creator;
    std::string codePage;
    DateEpoch dateEpoch = DateEpoch::Unix1970;
    std::vector<std::string> files;
    bool force = false;
};

TaskReport runMerge(const MergeCliOptions& o, TaskHost& host) {
    if (o.output.empty())
        throw Error("--output: the output needs a name");
    const std::string codePage = deviceCodePage(o.codePage);
    if (o.hasTitle && hostToDevice(trimBlankBytes(o.title), codePage).text.size() > 31)
        throw Error("--title \"" + o.title + "\": a title takes at most 31 bytes in " + codePage);
    MergeRequest request;
    MergeOptions& options = request.options;
    options.newTitle = o.hasTitle;
    options.title = o.title;
    // Each code not given stays the first input's.
    options.newType = !o.type.empty();
    options.newCreator = !o.creator.empty();
    options.type = o.type;
    options.creator = o.creator;
    // NAME may carry its folder; --out-dir then names the folder it lies in.
    const std::string nameDir = directoryPart(o.output);
    options.outputName = fileNamePart(o.output);
    if (options.outputName.empty())
        throw Error("--output \"" + o.output + "\": the output needs a file name");
    const std::string folder = nameDir.empty() || o.outDir.empty() || nameDir.front() == kDirSeparator
                                   ? (nameDir.empty() ? o.outDir : nameDir)
                                   : withTrailingSeparator(o.outDir) + nameDir;
    options.destination = destinationFrom(folder, o.install, DestinationKind::IntoFolder, codePage);
    request.sources = o.files;
    request.setup = commandLineSetup(codePage, o.dateEpoch);
    return mergeDatabases(request, host);
}

} // namespace

void addMergeCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<MergeCliOptions>();
    CLI::App* cmd = app.add_subcommand("merge", "Merge the records of several databases into one");
    cmd->add_option("--output", o->output, "The merged database's file name (default \"Package.pdb\")");
    auto* outDir = cmd->add_option("--out-dir", o->outDir, "Write it into DIR (default: the current folder)");
    auto* install = cmd->add_option("--install", o->install, "Queue it for a Palm Desktop user");
    outDir->excludes(install);
    cmd->add_option("--title", o->title, "A new title (default: the first input's)")->each([o](const std::string&) {
        o->hasTitle = true;
    });
    cmd->add_option("--type", o->type, "A new type code, at most four characters (default: the first input's)");
    cmd->add_option("--creator", o->creator,
                    "A new creator code, at most four characters (default: the first input's)");
    addCodePageOption(cmd, o->codePage);
    addDateEpochOption(cmd, o->dateEpoch);
    cmd->add_option("PDB", o->files, "Databases (.pdb, .prc), in order")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runMerge(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
