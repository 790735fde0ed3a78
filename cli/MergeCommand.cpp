// folidex-cli merge: the records of several databases in one.
#include "cli/Cli.h"
#include "cli/CliTaskHost.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "core/Install.h"
#include "core/PalmDate.h"
#include "palmdesktop/InstallQueue.h"
#include "platform/Files.h"
#include "transfer/Merge.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <ostream>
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
    std::vector<std::string> files;
};

// --install USER: a Palm Desktop user by name or index, and that user's install queue.
std::unique_ptr<InstallTarget> installTarget(const std::string& user, int& index) {
    index = resolveInstallUser(TPalmUserData(), user);
    return std::make_unique<PalmInstallQueue>();
}

void runMerge(const MergeCliOptions& opts, CliStreams& streams, int& status) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar);
    try {
        if (opts.output.empty())
            throw Error("--output: the output needs a name");
        if (opts.hasTitle && opts.title.size() > 31)
            throw Error("--title \"" + opts.title + "\": a title takes at most 31 characters");
        MergeOptions options;
        options.MTR2 = opts.hasTitle;
        options.MTText = opts.title;
        options.MCR2 = !opts.type.empty() || !opts.creator.empty();
        if (!opts.type.empty())
            options.MCT = opts.type;
        if (!opts.creator.empty())
            options.MCC = opts.creator;
        // NAME may carry its folder; --out-dir then names the folder it lies in.
        const std::string nameDir = directoryPart(opts.output);
        options.MPDB = fileNamePart(opts.output);
        options.MSText = nameDir.empty() || opts.outDir.empty() || nameDir.front() == '/'
                             ? (nameDir.empty() ? opts.outDir : nameDir)
                             : AddBackslash(opts.outDir) + nameDir;
        if (options.MPDB.empty())
            throw Error("--output \"" + opts.output + "\": the output needs a file name");
        if (!options.MSText.empty() && !directoryExists(options.MSText))
            throw Error("Cannot write into \"" + options.MSText + "\": no such directory");
        std::unique_ptr<InstallTarget> target;
        if (!opts.install.empty()) {
            target = installTarget(opts.install, options.UList3);
            options.install = target.get();
            options.destination = MergeDestination::MSR1;
        }
        options.runDate = runDate(SystemClock());
        options.onEntryFailed = [&host](const std::string& text) { host.error(text); };
        MergePDB(opts.files, options, host);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    status = host.failed() ? 1 : 0;
}

} // namespace

void addMergeCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<MergeCliOptions>();
    CLI::App* cmd = app.add_subcommand("merge", "Merge the records of several databases into one");
    cmd->add_option("--output", opts->output, "The merged database's file name (default \"Package.pdb\")");
    auto* outDir = cmd->add_option("--out-dir", opts->outDir, "Write it into DIR (default: the current folder)");
    auto* install = cmd->add_option("--install", opts->install, "Queue it for a Palm Desktop user");
    outDir->excludes(install);
    cmd->add_option("--title", opts->title, "A new title (default: the first input's)")
        ->each([opts](const std::string&) { opts->hasTitle = true; });
    cmd->add_option("--type", opts->type, "A new type code, at most four characters (default: the first input's)");
    cmd->add_option("--creator", opts->creator,
                    "A new creator code, at most four characters (default: the first input's)");
    cmd->add_option("PDB", opts->files, "Databases (.pdb, .prc), in order")->required();
    cmd->callback([opts, &streams, &status] { runMerge(*opts, streams, status); });
}

} // namespace folidex::cli
