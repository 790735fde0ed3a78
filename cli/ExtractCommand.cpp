// folidex-cli extract: handheld books back into text files, EPUB books or HTML pages; whole folder trees
// of them with -r.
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

struct ExtractCliOptions {
    std::string outDir;
    bool useTitle = false;
    bool completeCrlf = false;
    ChineseConversion chinese = ChineseConversion::None;
    TextEncoding encoding = TextEncoding::Device;
    std::string encodingName;
    std::string codePage;
    std::vector<std::string> files;
    bool force = false;
    bool bookmarks = false;
    ExportFormat format = ExportFormat::Text;
    bool stripTags = false;
    bool recursive = false;
};

TaskReport runExtract(const ExtractCliOptions& o, TaskHost& host) {
    if (!o.outDir.empty() && !directoryExists(o.outDir))
        throw Error("Cannot write into \"" + o.outDir + "\": no such directory");
    ExtractRequest request;
    request.sources = o.files;
    request.options.saveTo = o.outDir.empty() ? std::string() : withTrailingSeparator(o.outDir);
    request.options.titleAsFileName = o.useTitle;
    request.options.completeLineEnds = o.completeCrlf;
    request.options.convertChinese = o.chinese != ChineseConversion::None;
    if (request.options.convertChinese)
        request.options.chineseDirection = o.chinese;
    request.options.encoding = o.encoding;
    request.options.encodingName = o.encodingName;
    request.options.bookmarks = o.bookmarks;
    request.options.format = o.format;
    request.options.stripTags = o.stripTags;
    request.walkFolders = o.recursive;
    request.setup = commandLineSetup(o.codePage);
    return extractText(request, host);
}

} // namespace

void addExtractCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<ExtractCliOptions>();
    CLI::App* cmd = app.add_subcommand(
        "extract", "Turn DOC, TealDoc and zTXT books back into text files (NAME.pdb.txt), EPUB books or HTML pages");
    cmd->add_option("--out-dir", o->outDir, "Write the text files into DIR (default: the current folder)");
    cmd->add_flag("--use-title", o->useTitle, "Name each text file after the e-book's title, not its file");
    cmd->add_flag("--complete-crlf", o->completeCrlf, "Complete line ends to CR LF");
    addChoice(cmd, "--chinese", o->chinese, "Chinese code conversion (default none)");
    addEncodingChoice(cmd, "--encoding", o->encoding, o->encodingName,
                      "The text files' encoding: device (default): the bytes as stored, in the code page; "
                      "utf-8; NAME: converted to that encoding");
    addCodePageOption(cmd, o->codePage);
    cmd->add_flag("--bookmarks", o->bookmarks,
                  "Also write each book's bookmarks beside its text, as NAME.bookmarks.txt: a line each, the "
                  "byte offset of its place in the text file, a tab and its name");
    addChoice(cmd, "--format", o->format,
              "What each book becomes: text (default): its text file NAME.pdb.txt; epub: an EPUB 3 book NAME.epub; "
              "html: one HTML page NAME.html, with a contents list (both in UTF-8, chapters from the bookmarks)");
    cmd->add_flag("--strip-tags", o->stripTags,
                  "Take TealDoc's tags (<HEADER>, <BOOKMARK>, <LINK>, ...) out of the text; a <BOOKMARK> tag becomes a "
                  "bookmark");
    cmd->add_flag("-r,--recursive", o->recursive,
                  "Walk each folder given: every .pdb and .prc below it, each output in the same folder below "
                  "--out-dir; other kinds of database are named and passed over, and a summary ends the run");
    cmd->add_option("PDB", o->files, "Books (.pdb, .prc), and with -r folders")->required();
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        const std::string target = o->encoding == TextEncoding::Utf8    ? std::string("UTF-8")
                                   : o->encoding == TextEncoding::Named ? o->encodingName
                                                                        : deviceCodePage(o->codePage);
        TaskReport report;
        status = runTask(
            streams,
            [&](TaskHost& host) {
                report = runExtract(*o, host);
                return report;
            },
            o->force, target);
        if (o->recursive)
            streams.err << "folidex-cli: " << extractSummary(report) << '\n';
    });
}

} // namespace folidex::cli
