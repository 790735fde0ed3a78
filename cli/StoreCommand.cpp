// folidex-cli store: files kept inside Palm databases, one per file or all in one ZIP archive.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "transfer/StoreFiles.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct StoreCommand {
    StoreRequest request;
    std::string outDir;
    std::string install;
    bool force = false;
};

TaskReport runStore(StoreCommand& o, TaskHost& host) {
    StoreRequest& request = o.request;
    completeSetup(request.setup);
    const std::string& codePage = request.setup.codePage;
    const std::string& archive = request.options.archiveTitle;
    const std::size_t length = hostToDevice(archive, codePage).text.size();
    if (length == 0 || length > 31)
        throw Error("--archive \"" + archive + "\": the title takes 1 to 31 bytes in " + codePage);
    // Without --out-dir, one file's database goes beside it and an archive into the current folder.
    const bool each = request.options.mode == StorageMode::EachFile;
    request.options.destination = destinationFrom(
        o.outDir, o.install, each ? DestinationKind::BesideSource : DestinationKind::IntoFolder, codePage);
    if (request.options.destination.folder.empty())
        request.options.destination.folder = currentDirectory();
    return storeFiles(request, host);
}

} // namespace

void addStoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<StoreCommand>();
    CLI::App* cmd = app.add_subcommand(
        "store", "Store files inside Palm databases (default: all of them in one archive titled \"Archive.zip\")");
    auto* each = cmd->add_flag_callback(
        "--each", [o] { o->request.options.mode = StorageMode::EachFile; },
        "One database per file, named NAME_EXT.PDB, beside its file");
    auto* archive = cmd->add_option("--archive", o->request.options.archiveTitle,
                                    "Pack everything into one ZIP archive with this title");
    each->excludes(archive);
    auto* outDir = cmd->add_option("--out-dir", o->outDir,
                                   "Write the databases into DIR (archive default: the "
                                   "current folder)");
    auto* install = cmd->add_option("--install", o->install, "Queue the databases for a Palm Desktop user");
    outDir->excludes(install);
    addCodePageOption(cmd, o->request.setup.codePage);
    addDateEpochOption(cmd, o->request.options.dateEpoch);
    // A directory is listed the way the window lists it: its path, the separator and "*.*".
    cmd->add_option("PATH", o->request.sources, "Files, and directories (stored with all they hold)")
        ->required()
        ->transform(CLI::Validator(
            [](std::string& path) { return path = directoryExists(path) ? directoryEntry(path) : path, std::string(); },
            ""));
    addFollowLinks(cmd, o->request.links);
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runStore(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
