// folidex-cli store: files kept inside Palm databases, one per file or all in one ZIP archive.
#include "cli/Cli.h"
#include "cli/CliTaskHost.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "core/Install.h"
#include "core/PalmDate.h"
#include "palmdesktop/InstallQueue.h"
#include "platform/Files.h"
#include "transfer/Storage.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct StoreCliOptions {
    bool each = false;
    std::string archive = "Archive.zip";
    std::string outDir;
    std::string install;
    std::vector<std::string> paths;
};

// --install USER: a Palm Desktop user by name or index, and that user's install queue.
std::unique_ptr<InstallTarget> installTarget(const std::string& user, int& index) {
    index = resolveInstallUser(TPalmUserData(), user);
    return std::make_unique<PalmInstallQueue>();
}

void runStore(const StoreCliOptions& opts, CliStreams& streams, int& status) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar);
    try {
        if (opts.archive.empty() || opts.archive.size() > 31)
            throw Error("--archive \"" + opts.archive + "\": the title takes 1 to 31 characters");
        if (!opts.outDir.empty() && !directoryExists(opts.outDir))
            throw Error("Cannot write into \"" + opts.outDir + "\": no such directory");
        StorageOptions options;
        std::unique_ptr<InstallTarget> target;
        if (!opts.install.empty()) {
            target = installTarget(opts.install, options.UList2);
            options.install = target.get();
            options.destination = StorageDestination::ZIPAI;
        } else if (!opts.outDir.empty() || !opts.each) {
            options.destination = StorageDestination::ZIPL3;
        }
        options.File2PDB = opts.each;
        options.ZIPPDBTitle = opts.archive;
        options.ZIPL2F = opts.outDir.empty() ? currentDirectory() : opts.outDir;
        options.runDate = runDate(SystemClock());
        options.onEntryFailed = [&host](const std::string& text) { host.error(text); };
        // A directory is listed the way the window lists it: its path, the separator and "*.*".
        std::vector<std::string> list;
        for (const std::string& path : opts.paths)
            list.push_back(directoryExists(path) ? AddBackslash(path) + "*.*" : path);
        BtnC1Click(list, options, host);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    status = host.failed() ? 1 : 0;
}

} // namespace

void addStoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<StoreCliOptions>();
    CLI::App* cmd = app.add_subcommand(
        "store", "Store files inside Palm databases (default: all of them in one archive titled \"Archive.zip\")");
    auto* each = cmd->add_flag("--each", opts->each, "One database per file, named NAME_EXT.PDB, beside its file");
    auto* archive = cmd->add_option("--archive", opts->archive, "Pack everything into one ZIP archive with this title");
    each->excludes(archive);
    auto* outDir = cmd->add_option("--out-dir", opts->outDir,
                                   "Write the databases into DIR (archive default: the "
                                   "current folder)");
    auto* install = cmd->add_option("--install", opts->install, "Queue the databases for a Palm Desktop user");
    outDir->excludes(install);
    cmd->add_option("PATH", opts->paths, "Files, and directories (stored with all they hold)")->required();
    cmd->callback([opts, &streams, &status] { runStore(*opts, streams, status); });
}

} // namespace folidex::cli
