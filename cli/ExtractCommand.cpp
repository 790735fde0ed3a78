// folidex-cli extract: handheld books back into text files, EPUB books or HTML pages; whole folder trees
// of them with -r.
#include "books/DatabaseKind.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "transfer/ExtractText.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

struct ExtractCommand {
    ExtractRequest request;
    bool force = false;
};

TaskReport runExtract(ExtractCommand& o, TaskHost& host) {
    ExtractRequest& request = o.request;
    std::string& saveTo = request.options.saveTo;
    if (!saveTo.empty() && !directoryExists(saveTo))
        throw Error("Cannot write into \"" + saveTo + "\": no such directory");
    if (!saveTo.empty())
        saveTo = withTrailingSeparator(saveTo);
    completeSetup(request.setup);
    return extractText(request, host);
}

} // namespace

void addExtractCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<ExtractCommand>();
    ExtractOptions& options = o->request.options;
    CLI::App* cmd =
        app.add_subcommand("extract", "Turn handheld books (" + readableBookKinds() +
                                          ") back into text files (NAME.pdb.txt), EPUB books or HTML pages");
    cmd->add_option("--out-dir", options.saveTo, "Write the text files into DIR (default: the current folder)");
    cmd->add_flag("--use-title", options.titleAsFileName, "Name each text file after the e-book's title, not its file");
    cmd->add_flag("--complete-crlf", options.completeLineEnds, "Complete line ends to CR LF");
    addChoiceFunction<ChineseConversion>(
        cmd, "--chinese",
        [&options](ChineseConversion chinese) {
            options.convertChinese = chinese != ChineseConversion::None;
            if (options.convertChinese)
                options.chineseDirection = chinese;
        },
        "Chinese code conversion (default none)");
    addEncodingChoice(cmd, "--encoding", options.encoding, options.encodingName,
                      "The text files' encoding: device (default): the bytes as stored, in the code page; "
                      "utf-8; NAME: converted to that encoding");
    addCodePageOption(cmd, o->request.setup.codePage);
    cmd->add_flag("--bookmarks", options.bookmarks,
                  "Also write each book's bookmarks beside its text, as NAME.bookmarks.txt: a line each, the "
                  "byte offset of its place in the text file, a tab and its name");
    addChoice(cmd, "--format", options.format,
              "What each book becomes: text (default): its text file NAME.pdb.txt; epub: an EPUB 3 book NAME.epub; "
              "html: one HTML page NAME.html, with a contents list (both in UTF-8, chapters from the bookmarks)");
    cmd->add_flag(
        "--strip-tags", options.stripTags,
        "Take TealDoc's tags (<HEADER>, <BOOKMARK>, <LINK>, ...) out of the text, a <BOOKMARK> tag becoming a "
        "bookmark (EPUB and HTML draw them in any DOC book, as they do in a TealDoc book)");
    cmd->add_flag("-r,--recursive", o->request.walkFolders,
                  "Walk each folder given: every Palm database below it (by its bytes, whatever its name) and every "
                  ".pdb and .prc, each output in the same folder below --out-dir; other kinds of database are named "
                  "and passed over, and a summary ends the run");
    cmd->add_option("PDB", o->request.sources, "Books (.pdb, .prc), and with -r folders")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        const ExtractOptions& chosen = o->request.options;
        const std::string target = chosen.encoding == TextEncoding::Utf8    ? std::string("UTF-8")
                                   : chosen.encoding == TextEncoding::Named ? chosen.encodingName
                                                                            : deviceCodePage(o->request.setup.codePage);
        TaskReport report;
        status = runTask(
            streams,
            [&](TaskHost& host) {
                report = runExtract(*o, host);
                return report;
            },
            o->force, target);
        if (o->request.walkFolders)
            streams.err << "folidex-cli: " << extractSummary(report) << '\n';
    });
}

} // namespace folidex::cli
