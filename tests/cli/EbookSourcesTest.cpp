// folidex-cli ebook with EPUB books, today's word-processor files and binary files, each book read
// back with folidex-cli extract: the sources are made here, EPUBs with libzip and documents with the
// word processor from a text with accents.
#include "cli/Cli.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/EpubMaker.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using namespace std::chrono_literals;
using test::ArchiveFile;
using test::readAll;
using test::TempDir;
using test::writeEpub;
using test::writeZip;
using test::xhtmlDocument;

TEST(EbookSources, EpubDocumentsAndBinaryFilesReadBack) {
    const test::ScopedEnv codePage("FOLIDEX_CODEPAGE", "windows-1252");
    TempDir dir;
    const std::vector<test::EpubChapter> chapters = {
        {"one.xhtml",
         "<h1>Chapitre un</h1>\n  <p>D\xC3\xA9j\xC3\xA0 vu &amp; &lt;b&gt; \xE2\x80\x9Cquotes\xE2\x80\x9D</p>"
         "<script type=\"text/javascript\">alert(1);</script>"},
        {"two.xhtml", "<p>Deux<img src=\"../images/x.png\" alt=\"a picture\"/></p>"},
        {"three.xhtml", "<p>Trois &#8212; fin&nbsp;!</p><style>p { margin: 0 }</style>"},
    };
    writeEpub(dir.file("book.epub"), "Caf\xC3\xA9 No\xC3\xABl", chapters);
    writeEpub(dir.file("named.epub"), "Caf\xC3\xA9 No\xC3\xABl", chapters);
    writeEpub(dir.file("order.epub"), "Order",
              {{"c3.xhtml", "<p>First</p>"}, {"c1.xhtml", "<p>Second</p>"}, {"c2.xhtml", "<p>Third</p>"}});
    writeEpub(dir.file("drm.epub"), "Locked", {{"c.xhtml", "<p>x</p>"}},
              {{"META-INF/encryption.xml", "<encryption><EncryptedData><CipherData>"
                                           "<CipherReference URI=\"OEBPS/c.xhtml\"/></CipherData></EncryptedData>"
                                           "</encryption>"}});
    const std::string whole = readAll(dir.file("order.epub"));
    dir.write("cut.epub", whole.substr(0, whole.size() - 30));
    std::vector<ArchiveFile> gap = {
        {"META-INF/container.xml", "<container><rootfiles><rootfile full-path=\"p.opf\"/></rootfiles></container>"},
        {"p.opf", "<package><manifest><item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.xhtml\"/></manifest>"
                  "<spine><itemref idref=\"b\"/><itemref idref=\"a\"/></spine></package>"},
        {"a.xhtml", xhtmlDocument("<p>Still here</p>")}};
    writeZip(dir.file("gap.epub"), gap);
    dir.write("picture.png", "\x89PNG\r\n\x1A\n");
    dir.write("copy.png", "\x89PNG\r\n\x1A\n");
    dir.write("report.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");

    const std::string accents = "Premi\xC3\xA8re ligne\nDeuxi\xC3\xA8me ligne \xE2\x80\x94 fin\n";
    const std::string docx = test::wordDocument(dir, accents, "docx", "MS Word 2007 XML");
    const std::string odt = test::wordDocument(dir, accents, "odt", "writer8");

    struct Case {
        std::string source;
        std::vector<std::string> options;
        std::string text;  // read back with extract, in windows-1252; empty for a refused source
        std::string title; // the database's title, or a part of the message for a refused source
        std::string warning = {};
    };
    const std::string bookText = "Chapitre un\nD\xE9j\xE0 vu & <b> \x93quotes\x94\nDeux\nTrois \x97 fin !\n";
    const std::vector<Case> cases = {
        {dir.file("book.epub"), {}, bookText, "Caf\xE9 No\xEBl"},
        {dir.file("named.epub"), {"--no-auto-title"}, bookText, "named"},
        {dir.file("order.epub"), {}, "First\nSecond\nThird\n", "Order"},
        {dir.file("gap.epub"), {}, "Still here\n", "Stillhere", "Left out \"b.xhtml\" of"},
        {dir.file("drm.epub"), {}, "", "it is protected by DRM"},
        {dir.file("cut.epub"), {}, "", "it is damaged or is not a ZIP archive"},
        {docx, {}, "Premi\xE8re ligne\nDeuxi\xE8me ligne \x97 fin\n", "Premi\xE8religne"},
        {odt, {}, "Premi\xE8re ligne\nDeuxi\xE8me ligne \x97 fin\n", "Premi\xE8religne"},
        {dir.file("picture.png"), {}, "", "it is a PNG image, not text"},
        {dir.file("report.pdf"), {}, "", "it is a PDF document, not text"},
        {dir.file("copy.png"), {"--as-text"}, "\x89PNG\n\x1A\n", "\x89PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::vector<std::string> args = {"ebook"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(c.source);
        const CliRun made = run(args);
        if (c.text.empty()) {
            EXPECT_EQ(made.status, 1);
            EXPECT_EQ(made.out, "");
            EXPECT_NE(made.err.find("\"" + c.source + "\": " + c.title), std::string::npos) << made.err;
            continue;
        }
        ASSERT_EQ(made.status, 0) << made.err;
        if (c.warning.empty())
            EXPECT_EQ(made.err, "");
        else
            EXPECT_NE(made.err.find(c.warning), std::string::npos) << made.err;
        const std::string book = made.out.substr(0, made.out.find('\n'));
        EXPECT_EQ(PalmDatabaseView(readAll(book)).header().title(), c.title);
        const CliRun extracted = run({"extract", "--out-dir", dir.path(), book});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(readAll(dir.file(book.substr(book.rfind('/') + 1) + ".txt")), c.text);
    }
}

// The words of text, split at white space.
// Chapters of a novel in Markdown, with accents and punctuation the tools turn into entities.
std::string novel() {
    std::string text;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        text += "# Chapter " + std::to_string(chapter) + "\n\n";
        for (int paragraph = 1; paragraph <= 40; ++paragraph)
            text += "Paragraph " + std::to_string(paragraph) + " of chapter " + std::to_string(chapter) +
                    ": the caf\xC3\xA9 & the na\xC3\xAFve \xE2\x80\x9C"
                    "friend\xE2\x80\x9D met \xE2\x80\x94 again \xE2\x80\x94 at " +
                    std::to_string(paragraph * chapter) + " sharp.\n\n";
    }
    return text;
}

// An EPUB another tool makes from the novel, converted and read back: every word of the novel is
// there, in order, with the tool's own title page and contents around them.
void readBackEpubOf(const std::string& tool, const std::vector<std::string>& arguments, const TempDir& dir) {
    const test::ScopedEnv codePage("FOLIDEX_CODEPAGE", "windows-1252");
    const std::string source = dir.write("novel.md", novel());
    std::vector<std::string> args = {source};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const ProcessResult made =
        runProcess(tool, args, ProcessOptions{.timeout = 300s, .outputLimit = 4096, .environment = {}});
    ASSERT_TRUE(made.succeeded()) << made.describe() << "\n" << made.output;
    const CliRun book = run({"ebook", dir.file("novel.epub")});
    ASSERT_EQ(book.status, 0) << book.err;
    const std::string output = book.out.substr(0, book.out.find('\n'));
    EXPECT_EQ(PalmDatabaseView(readAll(output)).header().title(), "A Caf\xE9 Novel");
    ASSERT_EQ(run({"extract", "--out-dir", dir.path(), output}).status, 0);
    const std::vector<std::string> read = wordsOf(readAll(dir.file("novel_epub.PDB.txt")));
    std::vector<std::string> expected;
    for (const std::string& word : wordsOf(novel()))
        if (word != "#")
            expected.push_back(toCodePage(word, "windows-1252"));
    std::size_t found = 0;
    for (const std::string& word : read)
        if (found < expected.size() && word == expected[found])
            ++found;
    EXPECT_EQ(found, expected.size()) << "the first word missing: " << expected[std::min(found, expected.size() - 1)];
}

bool installed(const std::string& program) {
    return runProcess(program, {"--version"}, ProcessOptions{.timeout = 60s, .outputLimit = 4096, .environment = {}})
        .succeeded();
}

// An archive of several books makes one e-book of each, named by the archive and the book's entry,
// and goes with --delete-original only when every one of its books came out whole.
TEST(EbookSources, EachBookOfAnArchiveBecomesItsOwnEbook) {
    TempDir dir;
    const auto fb2 = [](const std::string& title, const std::string& text) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FictionBook><description><title-info><book-title>" + title +
               "</book-title></title-info></description><body><p>" + text + "</p></body></FictionBook>";
    };
    const std::string stories = dir.file("stories.fb2.zip");
    writeZip(
        stories,
        {{"first.fb2", fb2("First", "one")}, {"cover.jpg", "\xFF\xD8\xFF"}, {"more/second.fb2", fb2("Second", "two")}});
    const CliRun made = run({"ebook", "--codepage", "CP1252", "--delete-original", stories});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out,
              dir.file("stories.fb2_zip-first.PDB") + "\n" + dir.file("stories.fb2_zip-more_second.PDB") + "\n");
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("stories.fb2_zip-first.PDB"))).header().title(), "First");
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("stories.fb2_zip-more_second.PDB"))).header().title(), "Second");
    EXPECT_FALSE(test::exists(stories)) << "every book of it came out whole";

    // One book that cannot be read fails by name; the others are made, and the archive stays.
    writeZip(stories,
             {{"a.fb2", fb2("A", "one")}, {"b.fb2", "<FictionBook><body><p>x</body>"}, {"c.fb2", fb2("C", "three")}});
    const CliRun partly = run({"ebook", "--codepage", "CP1252", "--delete-original", stories});
    EXPECT_EQ(partly.status, 1);
    EXPECT_EQ(partly.out, dir.file("stories.fb2_zip-a.PDB") + "\n" + dir.file("stories.fb2_zip-c.PDB") + "\n");
    EXPECT_NE(partly.err.find("(its book \"b.fb2\")"), std::string::npos) << partly.err;
    EXPECT_NE(partly.err.find("Kept \"" + stories + "\" instead of deleting it: 1 of the 3 books in it"),
              std::string::npos)
        << partly.err;
    EXPECT_TRUE(test::exists(stories));

    // An EPUB whose container names two renditions: a book of each.
    const std::string opf = [](const std::string& title, const std::string& chapter) {
        return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata "
               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
               title + "</dc:title></metadata><manifest><item id=\"c\" href=\"" + chapter +
               "\" media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"c\"/></spine></package>";
    }("Large print", "large.xhtml");
    const std::string epub = dir.file("twice.epub");
    writeZip(epub, {{"mimetype", "application/epub+zip"},
                    {"META-INF/container.xml",
                     "<?xml version=\"1.0\"?><container version=\"1.0\" "
                     "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                     "<rootfile full-path=\"OEBPS/small.opf\" media-type=\"application/oebps-package+xml\"/>"
                     "<rootfile full-path=\"OEBPS/large.opf\" media-type=\"application/oebps-package+xml\"/>"
                     "</rootfiles></container>"},
                    {"OEBPS/small.opf", std::string(opf).replace(opf.find("Large print"), 11, "Small print")},
                    {"OEBPS/large.opf", opf},
                    {"OEBPS/large.xhtml", xhtmlDocument("<p>Big words</p>")}});
    const CliRun renditions = run({"ebook", "--codepage", "CP1252", "--out-dir", dir.path(), epub});
    EXPECT_EQ(renditions.status, 0) << renditions.err;
    EXPECT_EQ(renditions.out,
              dir.file("twice_epub-OEBPS_small.PDB") + "\n" + dir.file("twice_epub-OEBPS_large.PDB") + "\n");
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("twice_epub-OEBPS_small.PDB"))).header().title(), "Small print");

    // A rendition that is no EPUB package (a PDF) makes no book: named, it keeps the archive.
    const std::string pdf = dir.file("withpdf.epub");
    writeZip(pdf, {{"mimetype", "application/epub+zip"},
                   {"META-INF/container.xml",
                    "<?xml version=\"1.0\"?><container version=\"1.0\" "
                    "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                    "<rootfile full-path=\"OEBPS/large.opf\" media-type=\"application/oebps-package+xml\"/>"
                    "<rootfile full-path=\"book.pdf\" media-type=\"application/pdf\"/></rootfiles></container>"},
                   {"OEBPS/large.opf", opf},
                   {"OEBPS/large.xhtml", xhtmlDocument("<p>Big words</p>")},
                   {"book.pdf", "%PDF-1.4"}});
    const CliRun withPdf = run({"ebook", "--codepage", "CP1252", "--delete-original", pdf});
    EXPECT_EQ(withPdf.out, dir.file("withpdf_epub.PDB") + "\n");
    EXPECT_NE(withPdf.err.find("Left out \"book.pdf\" of \"" + pdf + "\""), std::string::npos) << withPdf.err;
    EXPECT_TRUE(test::exists(pdf));
}

TEST(EbookSources, EpubMadeByPandocReadsBack) {
    if (!installed("pandoc"))
        GTEST_SKIP() << "pandoc is not installed: the EPUB books it makes are not tried";
    TempDir dir;
    readBackEpubOf("pandoc", {"--metadata", "title=A Caf\xC3\xA9 Novel", "-o", dir.file("novel.epub")}, dir);
}

TEST(EbookSources, EpubMadeByCalibreReadsBack) {
    if (!installed("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed: the EPUB books it makes are not tried";
    TempDir dir;
    readBackEpubOf("ebook-convert",
                   {dir.file("novel.epub"), "--title", "A Caf\xC3\xA9 Novel", "--formatting-type", "markdown"}, dir);
}

} // namespace
} // namespace folidex::cli
