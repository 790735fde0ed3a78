// Books with their structure, checked from outside: HTML against a browser's text (w3m), bookmark
// records of an EPUB's chapters and a document's headings read by an independent reader (Python), reflowed text against
// calibre, other makers' books and dates, FictionBook sources.
#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/EpubMaker.h"
#include "support/TestSupport.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using namespace std::chrono_literals;
using test::readAll;
using test::TempDir;

// The non-blank lines of a text, white space collapsed and list markers ("•", "1.") dropped.
std::vector<std::string> shownLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string joined;
        bool first = true;
        for (std::string w; words >> w;) {
            const bool marker =
                first && (w == "\xE2\x80\xA2" || (w.size() >= 2 && w.back() == '.' &&
                                                  w.find_first_not_of("0123456789.") == std::string::npos));
            first = false;
            if (!marker)
                joined += (joined.empty() ? "" : " ") + w;
        }
        if (!joined.empty())
            lines.push_back(joined);
    }
    return lines;
}

TEST(BookStructure, HtmlReadsAsABrowserShowsIt) {
    TempDir dir;
    const std::string page = dir.write("page.html", readAll(test::sourceDir() + "/tests/data/structure/entities.html"));
    ASSERT_EQ(run({"ebook", "--codepage", "UTF-8", page}).status, 0);
    ASSERT_EQ(run({"extract", "--codepage", "UTF-8", "--encoding", "utf-8", "--out-dir", dir.path(),
                   dir.file("page_html.PDB")})
                  .status,
              0);
    const std::string ours = readAll(dir.file("page_html.PDB.txt"));
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("page_html.PDB"))).header().title(), "Caf\xC3\xA9&Cr\xC3\xA8me");
    EXPECT_EQ(ours.find("not text"), std::string::npos) << "a script's text";
    EXPECT_EQ(ours.find("color"), std::string::npos) << "a style sheet's text";
    if (!have("w3m"))
        GTEST_SKIP() << "w3m is not installed";
    const ProcessResult shown = runTool("w3m", {"-dump", "-cols", "200", "-O", "UTF-8", "-T", "text/html", page});
    ASSERT_TRUE(shown.succeeded()) << shown.describe();
    EXPECT_EQ(shownLines(ours), shownLines(shown.output));
}

// An independent reader of a DOC e-book: the text records the DocHeader counts, decoded, and the
// bookmark records after them; prints each bookmark's name and the line at its offset.
constexpr const char* kPythonReader = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
count = struct.unpack('>H', data[76:78])[0]
offsets = [struct.unpack('>I', data[78 + 8 * i:82 + 8 * i])[0] for i in range(count)] + [len(data)]
record = lambda i: data[offsets[i]:offsets[i + 1]]
compression, _, length, texts = struct.unpack('>HHIH', record(0)[:10])
def unpack(r):
    out = bytearray(); i = 0
    while i < len(r):
        c = r[i]; i += 1
        if 1 <= c <= 8: out += r[i:i + c]; i += c
        elif c < 0x80: out.append(c)
        elif c >= 0xC0: out += bytes([32, c ^ 0x80])
        else:
            pair = (c << 8 | r[i]) & 0x3FFF; i += 1
            for _ in range((pair & 7) + 3): out.append(out[len(out) - (pair >> 3)])
    return bytes(out)
text = b''.join(unpack(record(i)) if compression == 2 else record(i) for i in range(1, texts + 1))
assert len(text) == length, (len(text), length)
for i in range(texts + 1, count):
    name, at = record(i)[:16].split(b'\0')[0], struct.unpack('>I', record(i)[16:20])[0]
    print(name.decode('cp1252') + '|' + text[at:].split(b'\n')[0].decode('cp1252'))
)";

TEST(BookStructure, EpubChaptersBecomeBookmarkRecords) {
    if (!have("pandoc") || !have("python3"))
        GTEST_SKIP() << "pandoc or python3 is not installed";
    TempDir dir;
    std::string markdown = "% A Book of Chapters\n% Someone\n\n";
    for (int i = 1; i <= 12; ++i)
        markdown += "# Chapter " + std::to_string(i) + "\n\nThe first line of chapter " + std::to_string(i) +
                    ", caf\xC3\xA9.\n\nMore of it.\n\n";
    const std::string source = dir.write("book.md", markdown);
    const std::string epub = dir.file("book.epub");
    ASSERT_TRUE(runTool("pandoc", {source, "-o", epub}).succeeded());
    const std::string script = dir.write("reader.py", kPythonReader);

    ASSERT_EQ(run({"ebook", "--codepage", "CP1252", epub}).status, 0);
    const std::string book = dir.file("book_epub.PDB");
    const ProcessResult read = runTool("python3", {script, book});
    ASSERT_TRUE(read.succeeded()) << read.output;
    std::string expected;
    for (int i = 1; i <= 12; ++i)
        expected += "Chapter " + std::to_string(i) + "|Chapter " + std::to_string(i) + "\n";
    EXPECT_EQ(read.output, expected);

    // Without bookmarks the book is its text records alone, the very records of the book with them.
    ASSERT_TRUE(createDirectory(dir.file("none")));
    ASSERT_EQ(run({"ebook", "--codepage", "CP1252", "--bookmarks", "none", "--out-dir", dir.file("none"), epub}).status,
              0);
    const std::string plain = readAll(dir.file("none/book_epub.PDB"));
    const std::string marked = readAll(book);
    const PalmDatabaseView without(plain), with(marked);
    ASSERT_EQ(with.recordCount(), without.recordCount() + 12);
    EXPECT_EQ(docTextRecords(without), without.recordCount() - 1);
    EXPECT_EQ(docTextRecords(with), without.recordCount() - 1);
    for (std::size_t i = 0; i < without.recordCount(); ++i)
        EXPECT_EQ(with.record(i), without.record(i)) << i;
    EXPECT_EQ(runTool("python3", {script, dir.file("none/book_epub.PDB")}).output, "");
}

// A document made by pandoc, read by the real word processor (one start): its three headings become
// the book's bookmark records, each at its heading's line, and its text is the text it always gave.
TEST(BookStructure, DocumentHeadingsBecomeBookmarkRecords) {
    if (!have("pandoc") || !have("python3") || !have("soffice"))
        GTEST_SKIP() << "pandoc, python3 or LibreOffice is not installed";
    TempDir dir;
    const std::string source = dir.write("letter.md", "# Dear Friend\n\nThe first caf\xC3\xA9 line.\n\n"
                                                      "## The News\n\nMore of it.\n\n### Farewell\n\nThe end.\n");
    const std::string docx = dir.file("letter.docx");
    ASSERT_TRUE(runTool("pandoc", {source, "-o", docx}).succeeded());
    const std::string script = dir.write("reader.py", kPythonReader);

    const CliRun made = run({"ebook", "--codepage", "CP1252", "--bookmarks", "contents", docx});
    ASSERT_EQ(made.status, 0) << made.err;
    const ProcessResult read = runTool("python3", {script, dir.file("letter_docx.PDB")});
    ASSERT_TRUE(read.succeeded()) << read.output;
    EXPECT_EQ(read.output, "Dear Friend|Dear Friend\nThe News|The News\nFarewell|Farewell\n");
    ASSERT_EQ(run({"extract", "--out-dir", dir.path(), dir.file("letter_docx.PDB")}).status, 0);
    EXPECT_EQ(readAll(dir.file("letter_docx.PDB.txt")),
              "Dear Friend\nThe first caf\xE9 line.\nThe News\nMore of it.\nFarewell\nThe end.\n");
}

TEST(BookStructure, ReflowJoinsParagraphsAndKeepsVerse) {
    TempDir dir;
    const std::string text = "THE TITLE\r\n\r\n"
                             "It was a bright cold day in April, and the clocks were striking thirteen.\r\n"
                             "Winston Smith, his chin nuzzled into his breast in an effort to escape\r\n"
                             "the vile wind, slipped quickly through the glass doors.\r\n"
                             "He did not stop.\r\n"
                             "The hallway smelt of boiled cabbage and old rag mats, at one end of it a\r\n"
                             "coloured poster, too large for indoor display, had been tacked to the wall.\r\n"
                             "\r\n"
                             "  Tyger Tyger, burning bright,\r\n"
                             "  In the forests of the night;\r\n"
                             "\r\n"
                             "Roses are red,\r\n"
                             "Violets are blue.\r\n"
                             "\r\n"
                             "    An indented line of a quoted letter that is long enough to be full\r\n"
                             "and its next line joins it.\r\n";
    const std::string source = dir.write("wrapped.txt", text);
    ASSERT_EQ(run({"ebook", "--reflow", source}).status, 0);
    ASSERT_EQ(run({"extract", "--out-dir", dir.path(), dir.file("wrapped_txt.PDB")}).status, 0);
    EXPECT_EQ(readAll(dir.file("wrapped_txt.PDB.txt")),
              "THE TITLE\n"
              "It was a bright cold day in April, and the clocks were striking thirteen. Winston Smith, his chin "
              "nuzzled into his breast in an effort to escape the vile wind, slipped quickly through the glass "
              "doors.\n"
              "He did not stop.\n"
              "The hallway smelt of boiled cabbage and old rag mats, at one end of it a coloured poster, too large "
              "for indoor display, had been tacked to the wall.\n"
              "  Tyger Tyger, burning bright,\n"
              "  In the forests of the night;\n"
              "Roses are red,\n"
              "Violets are blue.\n"
              "    An indented line of a quoted letter that is long enough to be full and its next line joins it.\n");
    // With blank lines kept, the paragraphs stay apart by them.
    ASSERT_EQ(run({"ebook", "--reflow", "--keep-single-breaks", "--force", source}).status, 0);
    ASSERT_EQ(run({"extract", "--force", "--out-dir", dir.path(), dir.file("wrapped_txt.PDB")}).status, 0);
    EXPECT_NE(readAll(dir.file("wrapped_txt.PDB.txt")).find("wall.\n\n  Tyger"), std::string::npos);

    if (!have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    const ProcessResult read = runTool("ebook-convert", {dir.file("wrapped_txt.PDB"), dir.file("calibre.txt")});
    ASSERT_TRUE(read.succeeded()) << read.output;
    std::istringstream a(readAll(dir.file("calibre.txt"))), b(readAll(dir.file("wrapped_txt.PDB.txt")));
    std::vector<std::string> theirs, ours;
    for (std::string w; a >> w;)
        theirs.push_back(w);
    for (std::string w; b >> w;)
        ours.push_back(w);
    EXPECT_EQ(theirs, ours);
}

// A DOC e-book as another maker lays it out: record 0, the text records, then bookmark records and
// a record of notes; the DocHeader counts only the text records.
std::string otherMakersBook(const std::string& text, const std::vector<Bookmark>& marks) {
    std::vector<std::string> records;
    std::string header = test::docRecord0(1);
    putBE(header, 4, static_cast<std::int64_t>(text.size()), 4);
    putBE(header, 8, 2, 2);
    records.push_back(header);
    records.push_back(text.substr(0, 4096));
    records.push_back(text.substr(4096));
    for (const Bookmark& m : marks)
        records.push_back(docBookmarkRecord(m.name, static_cast<std::uint32_t>(m.offset)));
    records.push_back(std::string("NOTE\0\0\0annotation text", 22));
    return test::makeDatabase("Other", "TEXtREAd", records, 2);
}

TEST(BookStructure, OtherMakersBooksGiveTheirTextAndBookmarks) {
    TempDir dir;
    std::string text = std::string(4000, 'a') + "\nChapter Two\n" + std::string(300, 'b') + "\n";
    const std::string path = dir.write("other.pdb", otherMakersBook(text, {{"Start", 0}, {"Two", 4001}}));
    ASSERT_EQ(run({"extract", "--bookmarks", "--out-dir", dir.path(), path}).status, 0);
    EXPECT_EQ(readAll(dir.file("other.pdb.txt")), text) << "nothing after the text records";
    EXPECT_EQ(readAll(dir.file("other.pdb.bookmarks.txt")), "0\tStart\n4001\tTwo\n");
    ASSERT_EQ(run({"extract", "--force", "--complete-crlf", "--bookmarks", "--out-dir", dir.path(), path}).status, 0);
    EXPECT_EQ(readAll(dir.file("other.pdb.bookmarks.txt")), "0\tStart\n4002\tTwo\n") << "past one more CR";
    const CliRun dumped = run({"dump", path});
    EXPECT_NE(dumped.out.find("Text records:       1 to 2"), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("Bookmarks:          2 records after the text"), std::string::npos);
    EXPECT_NE(dumped.out.find("       4       4001  \"Two\""), std::string::npos) << dumped.out;
    EXPECT_NE(dumped.out.find("Other records:      1 after the text"), std::string::npos);

    // Compressed the same: only the counted records are decoded.
    const std::string ours = dir.file("ours.txt");
    test::writeAll(ours, text);
    ASSERT_EQ(run({"ebook", "--bookmarks", "^Chapter ", ours}).status, 0);
    ASSERT_EQ(run({"extract", "--bookmarks", "--out-dir", dir.path(), dir.file("ours_txt.PDB")}).status, 0);
    EXPECT_EQ(readAll(dir.file("ours_txt.PDB.txt")), text);
    EXPECT_EQ(readAll(dir.file("ours_txt.PDB.bookmarks.txt")), "4001\tChapter Two\n");
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

TEST(BookStructure, DatesInTheFormatsOwnEpoch) {
    TempDir dir;
    const std::string text = dir.write("t.txt", "Some text\n");
    if (fileExists("/usr/bin/txt2pdbdoc")) {
        const std::string theirs = dir.file("theirs.pdb");
        ASSERT_TRUE(runTool("/usr/bin/txt2pdbdoc", {"Theirs", text, theirs}).succeeded());
        ASSERT_LT(PalmDatabaseView(readAll(theirs)).header().creationDate, 0) << "1904 epoch, top bit set";
        const CliRun info = run({"info", theirs});
        EXPECT_NE(info.out.find("Creation date:     " + today()), std::string::npos) << info.out;
        EXPECT_NE(run({"dump", theirs}).out.find("since 1904"), std::string::npos);
    }
    ASSERT_EQ(run({"ebook", "--date-epoch", "palm", text}).status, 0);
    const std::string ours = dir.file("t_txt.PDB");
    EXPECT_LT(PalmDatabaseView(readAll(ours)).header().creationDate, 0);
    EXPECT_NE(run({"info", ours}).out.find("Modification date: " + today()), std::string::npos);
    // Saving a date keeps the file's epoch.
    ASSERT_EQ(run({"info", ours, "--backup", "2030-01-02"}).status, 0);
    EXPECT_LT(PalmDatabaseView(readAll(ours)).header().backupDate, 0);
    EXPECT_NE(run({"info", ours}).out.find("Backup date:       2030-01-02"), std::string::npos);
    EXPECT_EQ(run({"ebook", "--date-epoch", "1904", text}).status, 2);
}

TEST(BookStructure, FictionBookSectionsBecomeBookmarks) {
    TempDir dir;
    const std::string fb2 =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<description><title-info><book-title>\xC2\xEE\xE9\xED\xE0 &amp; \xEC\xE8\xF0</book-title></title-info>"
        "</description><body><title><p>Book</p></title>"
        "<section><title><p>Part One</p></title><p>First <emphasis>para</emphasis>.</p><empty-line/>"
        "<p>Second &#233;.</p></section>"
        "<section><title><p>Part Two</p></title><image l:href=\"#pic\"/><poem><stanza><v>Line a</v><v>Line b</v>"
        "</stanza></poem></section>"
        "<section><title><p>Part Three</p></title><p>Last.</p></section></body>"
        "<binary id=\"pic\" content-type=\"image/png\">iVBORw0KGgo=</binary></FictionBook>";
    const std::string path = dir.write("book.fb2", fb2);
    ASSERT_EQ(run({"ebook", "--codepage", "CP1251", path}).status, 0);
    const std::string book = readAll(dir.file("book_fb2.PDB"));
    EXPECT_EQ(PalmDatabaseView(book).header().title(), "\xC2\xEE\xE9\xED\xE0 & \xEC\xE8\xF0");
    ASSERT_EQ(run({"extract", "--codepage", "CP1251", "--encoding", "utf-8", "--bookmarks", "--out-dir", dir.path(),
                   dir.file("book_fb2.PDB")})
                  .status,
              0);
    EXPECT_EQ(readAll(dir.file("book_fb2.PDB.txt")),
              "Book\nPart One\nFirst para.\nSecond e.\nPart Two\nLine a\nLine b\nPart Three\nLast.\n");
    EXPECT_EQ(readAll(dir.file("book_fb2.PDB.bookmarks.txt")), "5\tPart One\n36\tPart Two\n59\tPart Three\n");

    // Zipped, as such books are often shared.
    test::writeZip(dir.file("zipped.fb2.zip"), {{"book.fb2", fb2}});
    ASSERT_EQ(run({"ebook", "--codepage", "CP1251", dir.file("zipped.fb2.zip")}).status, 0);
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("zipped.fb2_zip.PDB"))).recordCount(), 5u);
    const std::string broken = dir.write("broken.fb2", "<FictionBook><body><p>x</body>");
    const CliRun failed = run({"ebook", broken});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(broken), std::string::npos) << failed.err;
}

// A pattern the matcher cannot take in bounded time is refused before any book is written, naming
// the pattern and why; the exit status says the command line was wrong.
TEST(BookStructure, UnusablePatternRefusedBeforeAnyBook) {
    TempDir dir;
    const std::string story = dir.write("story.txt", std::string(1000, 'a') + "b\n");
    const CliRun refused = run({"ebook", "--bookmarks", "^(a+)+\\1$", story});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"^(a+)+\\1$\" cannot be used: it refers back to a group (\\1)"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(test::exists(dir.file("story_txt.PDB")));
}

} // namespace
} // namespace folidex::cli
