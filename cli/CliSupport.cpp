#include "cli/CliSupport.h"

#include "cli/CliTaskHost.h"
#include "core/Error.h"
#include "core/PalmDate.h"
#include "palmdesktop/PalmDesktop.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "task/TaskRun.h"

#include <cstdio>
#include <exception>

namespace folidex::cli {

namespace {
PalmDesktopQueue g_installQueue;
}

void completeSetup(TaskSetup& setup) {
    setup.runDate = runDate(SystemClock());
    setup.installQueue = &g_installQueue;
    setup.onFailure = FailurePolicy::NextEntry;
    setup.codePageChosen = codePageChosen(setup.codePage);
    setup.codePage = deviceCodePage(setup.codePage);
}

TaskSetup commandLineSetup(const std::string& codePage) {
    TaskSetup setup;
    setup.codePage = codePage;
    completeSetup(setup);
    return setup;
}

CLI::Option* addDateEpochOption(CLI::App* command, DateEpoch& epoch) {
    return addChoice(command, "--date-epoch", epoch,
                     "The dates written: unix (default): seconds since 1970, as this program always wrote them; "
                     "palm: the format's own epoch, seconds since 1904, as Palm OS writes them");
}

bool isKnownEncodingName(const std::string& name) {
    return isKnownCodePage(name);
}

CLI::Option* addCodePageOption(CLI::App* command, std::string& codePage) {
    return command
        ->add_option("--codepage", codePage,
                     "The handheld's code page that text and titles inside the databases are in, e.g. CP1252, "
                     "CP1251, CP936 or UTF-8 (default: FOLIDEX_CODEPAGE, else the locale's)")
        ->check(
            [](const std::string& name) {
                return isKnownCodePage(name)
                           ? std::string()
                           : "\"" + name + "\" is no code page this system knows (e.g. CP1252, UTF-8)";
            },
            "NAME")
        ->option_text("NAME");
}

std::string shownText(std::string_view bytes, std::string_view codePage) {
    const std::string text = fromCodePage(bytes, codePage);
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // C1 controls arrive as C2 80..C2 9F.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (c < 0x20 || c == 0x7F || c1) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c1 ? static_cast<unsigned char>(text[++i]) : c);
            shown += buf;
        } else {
            shown.push_back(text[i]);
        }
    }
    return shown;
}

Destination destinationFrom(const std::string& outDir, const std::string& installUser, DestinationKind fallback,
                            const std::string& codePage) {
    Destination d;
    d.kind = fallback;
    if (!installUser.empty()) {
        d.kind = DestinationKind::PalmDesktopUser;
        d.palmUser = PalmDesktop().findUser(installUser, codePage);
    } else if (!outDir.empty()) {
        if (!directoryExists(outDir))
            throw Error("Cannot write into \"" + outDir + "\": no such directory");
        d.kind = DestinationKind::IntoFolder;
        d.folder = outDir;
    }
    return d;
}

int runTask(CliStreams& streams, const std::function<TaskReport(TaskHost&)>& task, bool force,
            const std::string& target) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar, force, target);
    int status = kExitFailed;
    try {
        status = exitStatus(task(host).verdict());
    } catch (const std::exception& e) {
        host.warning(e.what());
    }
    host.finishProgress();
    return status;
}

int runOne(CliStreams& streams, const std::string& entry, const std::function<void()>& work) {
    SilentTaskHost host;
    TaskRun run(host, TaskSetup{}, {entry});
    run.entry(entry, [&] {
        try {
            work();
        } catch (const Error&) {
            throw;
        } catch (const std::exception& e) {
            throw Error(e.what());
        }
        run.written(entry, {});
    });
    const TaskReport report = run.finish();
    if (const EntryReport* failure = report.failure())
        streams.err << "folidex-cli: " << failure->message << '\n';
    return exitStatus(report.verdict());
}

CLI::Option* addForce(CLI::App* command, bool& force) {
    return command->add_flag("--force", force,
                             "Replace an existing file of an output's name that is not one this command makes "
                             "(a read-only file is never replaced)");
}

CLI::Option* addFollowLinks(CLI::App* command, LinksOut& links) {
    return command->add_flag_callback(
        "--follow-links", [&links] { links = LinksOut::Follow; },
        "In a directory, take a link to a file outside it as that file (by default such a link is left out and "
        "named)");
}

CLI::Option* addOffFlag(CLI::App* command, const std::string& name, bool& value, const std::string& help) {
    return command->add_flag_callback(
        name, [&value] { value = false; }, help);
}

} // namespace folidex::cli
