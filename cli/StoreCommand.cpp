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

struct StoreCliOptions {
    bool each = false;
    std::string archive = "Archive.zip";
    std::string outDir;
    std::string install;
    std::string codePage;
    DateEpoch dateEpoch = DateEpoch::Unix1970;
    std::vector<std::string> paths;
    bool force = false;
    bool followLinks = false;
};

TaskReport runStore(const StoreCliOptions& o, TaskHost& host) {
    const std::string codePage = deviceCodePage(o.codePage);
    const std::size_t length = hostToDevice(o.archive, codePage).text.size();
    if (length == 0 || length > 31)
        throw Error("--archive \"" + o.archive + "\": the title takes 1 to 31 bytes in " + codePage);
    StoreRequest request;
    request.options.mode = o.each ? StorageMode::EachFile : StorageMode::Archive;
    request.options.archiveTitle = o.archive;
    // Without --out-dir, one file's database goes beside it and an archive into the current folder.
    request.options.destination = destinationFrom(
        o.outDir, o.install, o.each ? DestinationKind::BesideSource : DestinationKind::IntoFolder, codePage);
    if (request.options.destination.folder.empty())
        request.options.destination.folder = currentDirectory();
    request.setup = commandLineSetup(codePage, o.dateEpoch);
    request.links = o.followLinks ? LinksOut::Follow : LinksOut::LeaveOut;
    // A directory is listed the way the window lists it: its path, the separator and "*.*".
    for (const std::string& path : o.paths)
        request.sources.push_back(directoryExists(path) ? directoryEntry(path) : path);
    return storeFiles(request, host);
}

} // namespace

void addStoreCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<StoreCliOptions>();
    CLI::App* cmd = app.add_subcommand(
        "store", "Store files inside Palm databases (default: all of them in one archive titled \"Archive.zip\")");
    auto* each = cmd->add_flag("--each", o->each, "One database per file, named NAME_EXT.PDB, beside its file");
    auto* archive = cmd->add_option("--archive", o->archive, "Pack everything into one ZIP archive with this title");
    each->excludes(archive);
    auto* outDir = cmd->add_option("--out-dir", o->outDir,
                                   "Write the databases into DIR (archive default: the "
                                   "current folder)");
    auto* install = cmd->add_option("--install", o->install, "Queue the databases for a Palm Desktop user");
    outDir->excludes(install);
    addCodePageOption(cmd, o->codePage);
    addDateEpochOption(cmd, o->dateEpoch);
    cmd->add_option("PATH", o->paths, "Files, and directories (stored with all they hold)")->required();
    addFollowLinks(cmd, o->followLinks);
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        status = runTask(
            streams, [&](TaskHost& host) { return runStore(*o, host); }, o->force);
    });
}

} // namespace folidex::cli
