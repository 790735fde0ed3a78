#include "cli/CliSupport.h"

#include "cli/CliTaskHost.h"
#include "core/Error.h"
#include "core/PalmDate.h"
#include "palmdesktop/PalmDesktop.h"
#include "platform/Files.h"

#include <exception>

namespace folidex::cli {

namespace {
PalmDesktopQueue g_installQueue;
}

TaskSetup commandLineSetup() {
    TaskSetup setup;
    setup.runDate = runDate(SystemClock());
    setup.installQueue = &g_installQueue;
    setup.onFailure = FailurePolicy::NextEntry;
    return setup;
}

Destination destinationFrom(const std::string& outDir, const std::string& installUser, DestinationKind fallback) {
    Destination d;
    d.kind = fallback;
    if (!installUser.empty()) {
        d.kind = DestinationKind::PalmDesktopUser;
        d.palmUser = PalmDesktop().findUser(installUser);
    } else if (!outDir.empty()) {
        if (!directoryExists(outDir))
            throw Error("Cannot write into \"" + outDir + "\": no such directory");
        d.kind = DestinationKind::IntoFolder;
        d.folder = outDir;
    }
    return d;
}

int runTask(CliStreams& streams, const std::function<TaskReport(TaskHost&)>& task, bool force) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar, force);
    try {
        task(host);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    host.finishProgress();
    return host.failed() ? 1 : 0;
}

CLI::Option* addForce(CLI::App* command, bool& force) {
    return command->add_flag("--force", force,
                             "Replace an existing file of an output's name that is not one this command makes "
                             "(a read-only file is never replaced)");
}

} // namespace folidex::cli
