// folidex-cli ebook: text, HTML, word-processor documents and directories into Palm DOC e-books,
// or the text on standard input (--quick). One line per database written.
#include "cli/Cli.h"
#include "cli/CliTaskHost.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "core/Install.h"
#include "core/PalmDate.h"
#include "ebook/Batch.h"
#include "ebook/ChineseConvert.h"
#include "palmdesktop/InstallQueue.h"
#include "palmdesktop/PalmUserData.h"
#include "platform/Files.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct EbookOptions {
    std::vector<std::string> paths;
    std::string outDir;
    std::string install;
    bool quick = false;
    std::string title = "Untitled";
    ConversionOptions convert;
    bool noCompress = false;
    bool keepTags = false;
    bool keepSingleBreaks = false;
    bool noAutoTitle = false;
    bool noBackup = false;
    bool keepEntities = false;
};

// "Auto install to" for the command line: the Palm Desktop install queue, where a failure to queue
// a book is an error (the window passes over it in silence; a script needs to know).
class CliInstallTarget : public InstallTarget {
public:
    CliInstallTarget(CliTaskHost& host, std::string user)
        : m_host(host), m_user(std::move(user)),
          m_queue([&host](const std::string& text, const std::string&) { host.error(text); }) {}
    int userCount() const override { return m_queue.userCount(); }
    std::string failureReason() const override { return m_queue.failureReason(); }
    bool installFile(int userIndex, const std::string& path) override {
        const bool done = m_queue.installFile(userIndex, path);
        if (!done) {
            const std::string reason = m_queue.failureReason();
            m_host.error("Cannot queue \"" + path + "\" for the Palm Desktop user \"" + m_user + "\"" +
                         (reason.empty() ? "" : ": " + reason));
        }
        return done;
    }

private:
    CliTaskHost& m_host;
    std::string m_user;
    PalmInstallQueue m_queue;
};

// A directory argument as the list's directory entry: its absolute path, so that the merged file
// is named after the directory itself even for ".".
std::string entryFor(const std::string& path) {
    if (!directoryExists(path))
        return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    std::string dir = ec ? path : p.string();
    return directoryEntry(dir);
}

int runEbook(EbookOptions& o, CliStreams& streams) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar);
    try {
        if (o.quick && !o.paths.empty())
            throw Error("--quick reads the text from standard input and takes no PATH");
        if (!o.quick && o.paths.empty())
            throw Error("no PATH given (or --quick for the text on standard input)");

        EbookBatch batch;
        ConversionOptions& c = batch.options;
        c = o.convert;
        c.compress = !o.noCompress;
        c.removeHtmlTags = !o.keepTags;
        c.ignoreSingleLineBreaks = !o.keepSingleBreaks;
        c.automaticTitle = !o.noAutoTitle;
        c.backup = !o.noBackup;
        c.convertHtmlEntities = !o.keepEntities;

        PdbContext& context = batch.context;
        std::unique_ptr<CliInstallTarget> install;
        if (!o.install.empty()) {
            context.destination = DestinationChoice::L1;
            context.userIndex = resolveInstallUser(TPalmUserData(), o.install);
            install = std::make_unique<CliInstallTarget>(host, o.install);
            context.UList1 = install.get();
        } else if (!o.outDir.empty()) {
            context.destination = DestinationChoice::L3;
            context.Folder1 = o.outDir;
        }
        context.runDate = runDate(SystemClock());
        context.tempDirectory = tempDirectory();
        context.host = &host;

        std::string editor;
        if (o.quick) {
            std::ostringstream text;
            text << streams.in.rdbuf();
            editor = std::move(text).str();
            context.mode = ConvertMode::QuickConvert;
            context.MEdit = editor;
            context.MEditTitle = o.title;
        } else {
            for (const std::string& p : o.paths)
                batch.FList.push_back(entryFor(p));
        }
        BtnCovertClick(batch);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    host.finishProgress();
    return host.failed() ? 1 : 0;
}

// An option whose words stand for the numbers of a radio group.
CLI::Option* addChoice(CLI::App* cmd, const std::string& name, int& value,
                       const std::vector<std::pair<std::string, int>>& words, const std::string& help) {
    std::string text;
    for (const auto& w : words) {
        if (!text.empty())
            text += '|';
        text += w.first;
    }
    return cmd->add_option(name, value, help)
        ->transform(CLI::CheckedTransformer(std::map<std::string, int>(words.begin(), words.end()), CLI::ignore_case))
        ->option_text(text);
}

} // namespace

void addEbookCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<EbookOptions>();
    CLI::App* cmd = app.add_subcommand("ebook", "Make Palm DOC e-books from text, HTML, documents and directories");
    cmd->add_option("PATH", o->paths, "Text, HTML, .doc or .rtf files, and directories (each merged first)")
        ->check(CLI::ExistingPath);
    cmd->add_option("--out-dir", o->outDir,
                    "\"In the follow directory\": write the e-books there, never replacing "
                    "a file (default: next to each source)")
        ->check(CLI::ExistingDirectory);
    cmd->add_option("--install", o->install, "\"Auto install to\": queue for a Palm Desktop user, by name or index");
    CLI::Option* quick = cmd->add_flag("--quick", o->quick,
                                       "Quick Convert: the text comes from standard input; writes <title>_.PDB "
                                       "in the current directory");
    cmd->add_option("--title", o->title, "The Quick Convert title (default \"Untitled\")")->needs(quick);
    using Words = std::vector<std::pair<std::string, int>>;
    const Words breaks{{"none", 0}, {"lf", 1}, {"cr", 2}, {"both", 3}};
    const Words translate{{"none", 0}, {"lf-to-cr", 1}, {"cr-to-lf", 2}};
    const Words tabs{{"keep", 0}, {"breaks", 1}, {"spaces", 2}};
    const Words chinese{{"none", 0}, {"big5-to-gb", 1}, {"gb-to-big5", 2}};
    const Words trim{{"none", 0}, {"left", 1}, {"right", 2}, {"both", 3}};
    addChoice(cmd, "--breaks", o->convert.removeLineBreaks, breaks, "Remove line breaks (default cr)");
    addChoice(cmd, "--translate", o->convert.lineBreakTranslation, translate, "Line-break translation (default none)");
    addChoice(cmd, "--tabs", o->convert.tabMode, tabs, "Tabs kept, or each made line breaks or spaces (default keep)");
    cmd->add_option("--tab-breaks", o->convert.lineBreaksPerTab, "Line breaks per tab, 1..10 (default 1)")
        ->check(CLI::Range(1, 10))
        ->option_text("N");
    cmd->add_option("--tab-spaces", o->convert.spacesPerTab, "Spaces per tab, 2..50 (default 5)")
        ->check(CLI::Range(2, 50))
        ->option_text("N");
    addChoice(cmd, "--chinese", o->convert.chineseConversion, chinese, "Chinese code conversion (default none)");
    addChoice(cmd, "--trim", o->convert.trim, trim, "Trim spaces at the line ends (default none)");
    cmd->add_flag("--no-compress", o->noCompress, "Store the text uncompressed");
    cmd->add_flag("--keep-tags", o->keepTags, "Keep HTML tags");
    cmd->add_flag("--keep-single-breaks", o->keepSingleBreaks, "Keep blank lines (runs of line breaks)");
    cmd->add_flag("--no-auto-title", o->noAutoTitle, "Title from the file name, not from the text");
    cmd->add_flag("--delete-original", o->convert.deleteOriginal, "Delete each source file after its conversion");
    cmd->add_flag("--no-backup", o->noBackup, "Clear the \"Backup while HotSync\" attribute");
    cmd->add_flag("--keep-entities", o->keepEntities, "Keep HTML entities such as &amp; as they are");
    cmd->add_flag("--remove-spaces", o->convert.removeAllSpaces, "Remove all spaces");
    cmd->callback([o, &streams, &status] { status = runEbook(*o, streams); });
}

} // namespace folidex::cli
