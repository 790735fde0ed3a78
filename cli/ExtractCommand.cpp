// folidex-cli extract: DOC e-books back into text files.
#include "cli/Cli.h"
#include "cli/CliTaskHost.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "transfer/Retrieve.h"

#include <CLI/CLI.hpp>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct ExtractOptions {
    std::string outDir;
    bool useTitle = false;
    bool completeCrlf = false;
    std::string chinese;
    std::vector<std::string> files;
};

void runExtract(const ExtractOptions& opts, CliStreams& streams, int& status) {
    CliTaskHost host(streams.out, streams.err, streams.progressBar);
    try {
        if (!opts.outDir.empty() && !directoryExists(opts.outDir))
            throw Error("Cannot write into \"" + opts.outDir + "\": no such directory");
        RetrieveOptions options;
        options.TxtDoc = opts.outDir.empty() ? std::string() : AddBackslash(opts.outDir);
        options.udt = opts.useTitle;
        options.aad = opts.completeCrlf;
        options.C4C2 = !opts.chinese.empty();
        options.C4C2R1 = opts.chinese != "gb-to-big5";
        options.onEntryFailed = [&host](const std::string& text) { host.error(text); };
        BtnC4Click(opts.files, options, host);
    } catch (const std::exception& e) {
        host.error(e.what());
    }
    status = host.failed() ? 1 : 0;
}

} // namespace

void addExtractCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto opts = std::make_shared<ExtractOptions>();
    CLI::App* cmd = app.add_subcommand("extract", "Turn DOC e-books back into text files (NAME.txt)");
    cmd->add_option("--out-dir", opts->outDir, "Write the text files into DIR (default: the current folder)");
    cmd->add_flag("--use-title", opts->useTitle, "Name each text file after the e-book's title, not its file");
    cmd->add_flag("--complete-crlf", opts->completeCrlf, "Complete line ends to CR LF");
    cmd->add_option("--chinese", opts->chinese, "Convert Chinese code")
        ->check(CLI::IsMember({"big5-to-gb", "gb-to-big5"}));
    cmd->add_option("PDB", opts->files, "DOC e-books (.pdb)")->required();
    cmd->callback([opts, &streams, &status] { runExtract(*opts, streams, status); });
}

} // namespace folidex::cli
