// folidex-cli ebook: text, HTML, word-processor documents, EPUB books and directories into Palm DOC e-books,
// or the text on standard input (--quick). One line per database written.
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/Error.h"
#include "ebook/BookStructure.h"
#include "ebook/MakeEbooks.h"
#include "ebook/SourceKind.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <CLI/CLI.hpp>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace folidex::cli {

namespace {

// The request as the options fill it, and the command line's own words around it.
struct EbookCommand {
    EbookRequest request;
    std::string outDir;
    std::string install;
    bool quick = false;
    std::string title = "Untitled";
    bool force = false;
};

// A directory argument as the list's directory entry: its absolute path, so that the merged file
// is named after the directory itself even for ".".
std::string entryFor(const std::string& path) {
    if (!directoryExists(path))
        return path;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    return directoryEntry(ec ? path : p.string());
}

// Standard input is read only as far as one e-book can be made of: a stream without end (a device,
// a program that never stops) is refused once it passes that, never held whole.
std::string quickText(std::istream& in, const ConversionOptions& options) {
    const std::uint64_t most = largestSource(options);
    std::string text;
    std::vector<char> chunk(1 << 20);
    while (in && text.size() <= most) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (text.size() > most)
        throw Error("Cannot convert the text on standard input: it is more than " + std::to_string(most >> 20) +
                    " MB, more than one e-book can be made of");
    return text;
}

TaskReport runEbook(EbookCommand& o, CliStreams& streams, TaskHost& host) {
    EbookRequest& request = o.request;
    completeSetup(request.setup);
    request.options.destination =
        destinationFrom(o.outDir, o.install, DestinationKind::BesideSource, request.setup.codePage);
    if (o.quick) {
        // into the current directory
        request.quick = QuickText{quickText(streams.in, request.options.conversion), o.title, {}};
    }
    return makeEbooks(request, host);
}

} // namespace

void addEbookCommand(CLI::App& app, CliStreams& streams, int& status) {
    auto o = std::make_shared<EbookCommand>();
    CLI::App* cmd =
        app.add_subcommand("ebook", "Make Palm DOC, zTXT or Plucker e-books from text, HTML, documents, EPUB books, "
                                    "handheld books and directories");
    // A missing source is that entry's failure, not a usage error: the others are still converted.
    cmd->add_option("PATH", o->request.sources,
                    "Text and HTML files, .doc, .docx, .odt, .rtf and .wpd documents, .epub books, DOC, "
                    "TealDoc, zTXT, eReader, Plucker and MobiPocket books, and directories (each merged first)")
        ->transform(CLI::Validator([](std::string& path) { return path = entryFor(path), std::string(); }, ""));
    cmd->add_option("--out-dir", o->outDir,
                    "\"In the follow directory\": write the e-books there, never replacing "
                    "a file (default: next to each source)")
        ->check(CLI::ExistingDirectory);
    cmd->add_option("--install", o->install, "\"Auto install to\": queue for a Palm Desktop user, by name or index");
    CLI::Option* quick = cmd->add_flag("--quick", o->quick,
                                       "Quick Convert: the text comes from standard input; writes <title>_.PDB "
                                       "in the current directory");
    cmd->add_option("--title", o->title, "The Quick Convert title (default \"Untitled\")")->needs(quick);
    ConversionOptions& c = o->request.options.conversion;
    addChoice(cmd, "--breaks", c.removeLineBreaks, "Remove line breaks (default cr)");
    addChoice(cmd, "--translate", c.translateLineBreaks, "Line-break translation (default none)");
    addChoice(cmd, "--tabs", c.tabs, "Tabs kept, or each made line breaks or spaces (default keep)");
    cmd->add_option("--tab-breaks", c.lineBreaksPerTab, "Line breaks per tab, 1..10 (default 1)")
        ->check(CLI::Range(1, 10))
        ->option_text("N");
    cmd->add_option("--tab-spaces", c.spacesPerTab, "Spaces per tab, 2..50 (default 5)")
        ->check(CLI::Range(2, 50))
        ->option_text("N");
    addEncodingChoice(cmd, "--source-encoding", c.sourceEncoding, c.sourceEncodingName,
                      "auto (default): UTF-8 text, and text with a UTF-8 or UTF-16 byte-order mark, is converted "
                      "to the code page, other text kept byte for byte; keep: every byte kept; NAME: converted "
                      "from that encoding");
    addCodePageOption(cmd, o->request.setup.codePage);
    addChoice(cmd, "--chinese", c.chinese, "Chinese code conversion, after the code page's (default none)");
    addChoice(cmd, "--trim", c.trim, "Trim spaces at the line ends (default none)");
    addOffFlag(cmd, "--no-compress", c.compress, "Store the text uncompressed");
    addChoice(cmd, "--compression", c.compression,
              "standard (default): the usual encoder; best: the smallest records the format allows, a few per "
              "cent smaller, at about a third of the speed");
    addChoice(cmd, "--format", c.format,
              "The kind of book: doc (default): a DOC e-book, its text and bookmarks; ztxt: a zTXT book, "
              "zlib-compressed (a fifth smaller than best), its bookmarks' names up to 19 bytes; plucker: a "
              "Plucker book of pages with styles, links, tables and pictures (HTML and EPUB sources keep "
              "theirs), the contents as its home page");
    addChoice(cmd, "--device", c.device,
              "The handheld a Plucker book's pictures are made for: mono, grey4, grey (160 x 160, 1, 2 or 4-bit "
              "grey), colour256 (160 x 160, the 256-colour palette), colour (default; 160 x 160, 16-bit), "
              "hires (320 x 320, 16-bit)");
    addOffFlag(cmd, "--keep-tags", c.removeHtmlTags, "Keep HTML tags");
    addOffFlag(cmd, "--keep-single-breaks", c.ignoreSingleLineBreaks, "Keep blank lines (runs of line breaks)");
    addOffFlag(cmd, "--no-auto-title", c.titleFromText, "Title from the file name, not from the text");
    cmd->add_flag("--delete-original", c.deleteOriginal, "Delete each source file after its conversion");
    addOffFlag(cmd, "--no-backup", c.backup, "Clear the \"Backup while HotSync\" attribute");
    addOffFlag(cmd, "--keep-entities", c.convertHtmlEntities, "Keep HTML entities such as &amp; as they are");
    cmd->add_flag("--remove-spaces", c.removeAllSpaces, "Remove all spaces");
    cmd->add_flag("--as-text", o->request.sourcesAsText,
                  "Take every file as plain text (by --source-encoding): no document import, no EPUB reading, and a "
                  "binary file (ZIP, PDF, image, database) not refused");
    addFollowLinks(cmd, o->request.links);
    cmd->add_option_function<std::string>(
           "--bookmarks",
           [&c](const std::string& word) {
               ConversionOptions& options = c;
               if (const auto choice = choiceFromWord<BookmarkSource>(word);
                   choice && *choice != BookmarkSource::Pattern) {
                   options.bookmarks = *choice;
                   return;
               }
               if (const std::string why = patternError(word); !why.empty())
                   throw CLI::ValidationError("--bookmarks", "the pattern \"" + word + "\" cannot be used: " + why);
               options.bookmarks = BookmarkSource::Pattern;
               options.bookmarkPattern = word;
           },
           "The book's bookmarks (records a handheld's reader lists): contents: the source's own table of "
           "contents (an EPUB's, a FictionBook's sections; the headings of HTML and of a document, whose "
           "headings are its contents); headings: h1 to h3 of HTML and documents; "
           "PATTERN: each line that matches the extended regular expression, e.g. '^(Chapter|CHAPTER|Book) '; "
           "none. Default (auto): contents for EPUB and FictionBook, none for the rest")
        ->option_text("auto|none|contents|headings|PATTERN");
    cmd->add_flag("--reflow", c.reflow,
                  "Join the lines of each paragraph with one space. A paragraph ends at a blank line, before an "
                  "indented line, and after a line that ends a sentence when the next starts with a capital and "
                  "its first word would have fitted on the line within the text's width (the length 90% of its "
                  "lines keep to); a block whose lines are all under 3/4 of that width (verse) keeps its lines");
    addDateEpochOption(cmd, o->request.options.dateEpoch);
    addForce(cmd, o->force);
    cmd->callback([o, &streams, &status] {
        if (o->quick && !o->request.sources.empty())
            throw CLI::ValidationError("--quick reads the text from standard input and takes no PATH");
        if (!o->quick && o->request.sources.empty())
            throw CLI::ValidationError("no PATH given (or --quick for the text on standard input)");
        status = runTask(
            streams, [&](TaskHost& host) { return runEbook(*o, streams, host); }, o->force,
            deviceCodePage(o->request.setup.codePage));
    });
}

} // namespace folidex::cli
