// One source into one e-book: loading, filtering, titles, layout, destinations, install, delete.
#include "ebook/EbookConversion.h"

#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "ebook/ChineseConvert.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::hexBytes;
using test::readAll;
using test::RecordingHost;
using test::TempDir;

// Stands in for the list of install users. Calls are recorded and each install reports failure, so
// a test can check both the arguments and what happens to the file afterwards.
class FakeInstall : public InstallTarget {
public:
    explicit FakeInstall(int users) : m_users(users) {}
    int userCount() const override { return m_users; }
    bool installFile(int userIndex, const std::string& path) override {
        calls.push_back({userIndex, path});
        return false;
    }
    std::vector<std::pair<int, std::string>> calls;

private:
    int m_users;
};

struct Book {
    DatabaseHeader header;
    DocHeader doc;
    std::size_t records = 0;
    std::string text;
};

// Record 0 holds the Doc header and the text starts at record 1. The header is dereferenced
// unchecked, so the path must lead to a well-formed book.
Book readBook(const std::string& path) {
    const Bytes data = readAll(path);
    const PalmDatabaseView view(data);
    Book b;
    b.header = view.header();
    b.records = view.recordCount();
    b.doc = *parseDocHeader(view.record(0));
    // Uncompressed text is taken as one piece from the start of record 1 to the end of the file.
    // That works while the text records lie one after another with nothing behind them.
    b.text = b.doc.compression == 2 ? DecodeDocText(data) : std::string(view.data().substr(view.entry(1).offset));
    return b;
}

// One context serves all conversions of a test, so titles taken by an earlier conversion still
// count in a later one. Tests that need a clean start clear the list.
class PdbTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    PdbContext context;
    ConversionOptions options;

    void SetUp() override {
        context.host = &host;
        // A fixed date lets the layout test compare both date fields exactly.
        context.runDate = 0x12345678;
        context.tempDirectory = dir.path() + "tmp/";
        createDirectories(context.tempDirectory);
    }
    // Converts a source file written with the given name and bytes; returns the path written.
    std::string convert(const std::string& name, const std::string& bytes) {
        const std::string src = dir.write(name, bytes);
        return PDB(src, src + ".PDB", options, context);
    }
    std::string titleOf(const std::string& name, const std::string& bytes) {
        return readBook(convert(name, bytes)).header.title();
    }
};

TEST_F(PdbTest, LayoutOfEmptyAndShortSources) {
    struct Case {
        bool compress;
        bool backup;
        std::string text;
        std::size_t records;
    };
    // The text takes length / 4096 + 1 records, and the header is one more. 5000 bytes give 2 + 1
    // = 3; exactly 4096 bytes also give 3, because an empty record follows the full one.
    for (const Case& c : std::vector<Case>{{true, true, "", 2},
                                           {false, false, "", 2},
                                           {true, true, std::string(4096, 'x'), 3},
                                           {false, true, std::string(5000, 'y'), 3}}) {
        SCOPED_TRACE(c.text.size() * 10 + c.compress);
        // The number identifies the case: 40961 is the 4096-byte text compressed, 50000 the
        // 5000-byte text uncompressed.
        options.compress = c.compress;
        options.backup = c.backup;
        const std::string out = convert("a.txt", c.text);
        const Bytes data = readAll(out);
        const PalmDatabaseView view(data);
        ASSERT_EQ(view.recordCount(), c.records);
        const DatabaseHeader& h = view.header();
        EXPECT_EQ(h.typeText() + h.creatorText(), "TEXtREAd");
        EXPECT_EQ(h.attributes, c.backup ? 8 : 0);
        EXPECT_EQ(h.creationDate, 0x12345678);
        EXPECT_EQ(h.modificationDate, 0x12345678);
        // The first record moves back by 8 bytes for each further record: offset 112 with two
        // records, 120 with three.
        EXPECT_EQ(view.entry(0).offset, 104 + 8 * (c.records - 1));
        const DocHeader doc = *parseDocHeader(view.record(0));
        EXPECT_EQ(doc.compression, c.compress ? 2 : 1);
        EXPECT_EQ(doc.textLength, c.text.size());
        EXPECT_EQ(doc.recordCount, c.records - 1);
        EXPECT_EQ(doc.recordSize, 4096);
        if (c.text.empty() && c.compress) {
            EXPECT_EQ(view.record(1).size(), 0u);
        }
        EXPECT_EQ(readBook(out).text, c.text);
        context.titles().clear();
    }
}

TEST_F(PdbTest, TitleSources) {
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        bool automatic;
        std::string title;
    };
    const std::string forty(40, 'L');
    // The order matters because the titles are not cleared between cases: the name of blanks
    // becomes Untitled01 only since .txt took Untitled before it. A title over 29 bytes is cut to
    // 28, so 29 stays whole and 30 loses two. That cut counts bytes, which is how half of a
    // double-byte character can remain.
    const std::vector<Case> cases = {
        {"first line, spaces and ! left out", "t1.txt", "  My !Book  \r\nbody", true, "MyBook"},
        {"40 letters: 31 taken, cut to 28", "t2.txt", forty + "\n", true, std::string(28, 'L')},
        {"cut keeps a lone lead byte", "t3.txt", std::string(27, 'a') + hexBytes("B0 A1 B0 A1"), true,
         std::string(27, 'a') + hexBytes("B0")},
        {"leading line feed: file name", "fromname.txt", "\nText", true, "fromname"},
        {"automatic off: name less its last extension", "notes.old.txt", "Text", false, "notes.old"},
        {"name that is only an extension", ".txt", "", false, "Untitled"},
        {"name of blanks", "   .txt", "", false, "Untitled01"},
        {"name without dot", "README", "", false, "README"},
        {"29 stays 29", "t4.txt", std::string(29, 'n'), true, std::string(29, 'n')},
        {"30 becomes 28", "t5.txt", std::string(30, 'm'), true, std::string(28, 'm')},
    };
    for (const Case& c : cases) {
        options.automaticTitle = c.automatic;
        EXPECT_EQ(titleOf(c.file, c.bytes), c.title) << c.name;
    }
}

TEST_F(PdbTest, UnfilteredTextKeepsSpacesTagsAndRawTitle) {
    // None of the six options that start the character pass.
    options.removeLineBreaks = 0;
    options.compress = false;
    options.removeHtmlTags = false;
    options.ignoreSingleLineBreaks = false;
    // These three are switched on to show that they do nothing by themselves: the spaces stay, and
    // the title is the raw first line with its tags.
    options.removeAllSpaces = true;
    options.isHtml = true;
    options.trim = 3;
    const std::string html = "<html><title>X</title>\r\n a  b &amp; \r\n";
    const Book b = readBook(convert("page.htm", html));
    EXPECT_EQ(b.text, html);
    EXPECT_EQ(b.header.title(), "<html><title>X</title>");
}

TEST_F(PdbTest, HtmlTitleWinsOverFirstLine) {
    options.isHtml = true;
    const Book b = readBook(convert("page.html", "<html>\n<head><TITLE>My Book</TITLE></head>\n<body>x</body>"));
    EXPECT_EQ(b.header.title(), "MyBook");
    // The title's words stay in the text with their space; only the name in the header loses it.
    EXPECT_EQ(b.text, "\nMy Book\nx");
}

// The number is added to the new title's own spelling. BOOK meets Book, and BOOK01 meets book01,
// so it ends as BOOK02.
TEST_F(PdbTest, TitlesAreUniqueInTheBatchWithoutRegardToCase) {
    EXPECT_EQ(titleOf("1.txt", "Book"), "Book");
    EXPECT_EQ(titleOf("2.txt", "book"), "book01");
    EXPECT_EQ(titleOf("3.txt", "BOOK"), "BOOK02");
    EXPECT_EQ(titleOf("4.txt", "Book01"), "Book0101"); // Book01 is taken already
}

TEST(FinalTitle, NumbersFromTenAndThreeDigitsFitTheNameField) {
    TitleList titles;
    const std::string t29(29, 'x');
    // The first call takes the bare title and the other 99 take 01 to 99, so the position in the
    // list equals the number.
    for (int i = 0; i < 100; ++i)
        finalTitle(t29, titles);
    EXPECT_EQ(titles.titles()[9], t29 + "09");
    EXPECT_EQ(titles.titles()[10], t29 + "10");
    EXPECT_EQ(titles.titles()[99], t29 + "99");
    // 29 bytes and three digits make 32, one more than the 31 a title may have, so one letter
    // gives way.
    EXPECT_EQ(finalTitle(t29, titles), std::string(28, 'x') + "100");

    // A double-byte character is never cut in two to make room for the number.
    const std::string dbcs = std::string(27, 'a') + hexBytes("B0 A1"); // 29 bytes
    TitleList t2;
    for (int i = 0; i < 100; ++i)
        finalTitle(dbcs, t2);
    const std::string hundredth = finalTitle(dbcs, t2);
    // Dropping one byte would be enough for the length but would split the last character, so both
    // its bytes go: 27 + 3 = 30.
    EXPECT_EQ(hundredth, std::string(27, 'a') + "100");
    for (const std::string& t : t2.titles())
        EXPECT_LE(t.size(), 31u);
}

TEST(FinalTitle, Rules) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Blanks and control characters are trimmed from both ends before the length is measured. The
    // last case has 31 bytes with a blank at each end, so 29 remain and nothing is cut.
    for (const Case& c :
         std::vector<Case>{{"", "Untitled"},
                           {" \t ", "Untitled"},
                           {"\x01 Title \r", "Title"},
                           {std::string(29, 'a'), std::string(29, 'a')},
                           {std::string(30, 'a'), std::string(28, 'a')},
                           {std::string(31, 'b').replace(0, 1, " ").replace(30, 1, " "), std::string(29, 'b')}}) {
        TitleList titles;
        EXPECT_EQ(finalTitle(c.in, titles), c.out) << c.in;
        EXPECT_TRUE(titles.contains(c.out));
    }
}

// Titles are compared in their BIG5 form and converted afterwards. The second book meets the first
// there and gets its 01, which passes through the conversion unchanged. The list therefore holds
// BIG5 bytes while the headers hold GB.
TEST_F(PdbTest, ChineseConversionAfterTheTitleIsRegistered) {
    options.chineseConversion = ChineseBig5ToGb;
    const std::string big5 = hexBytes("A4 A4 A4 E5"); // the two characters "Chinese text" in BIG5
    const Book first = readBook(convert("c1.txt", big5 + "\r\n" + big5));
    const Book second = readBook(convert("c2.txt", big5));
    EXPECT_EQ(first.header.title(), hexBytes("D6 D0 CE C4"));
    EXPECT_EQ(first.text, hexBytes("D6 D0 CE C4 0A D6 D0 CE C4"));
    EXPECT_EQ(second.header.title(), hexBytes("D6 D0 CE C4") + "01");
    EXPECT_EQ(context.titles().titles()[0], big5);
}

// Only the file name of the given destination is used. The plain name and the one with 1 are
// taken, so 2 is the first free number.
TEST_F(PdbTest, DestinationInTheFollowDirectoryIsNumberedNeverReplaced) {
    const std::string src = dir.write("book.txt", "text");
    const std::string out = dir.path() + "out/";
    dir.write("out/book_txt.PDB", "old");
    dir.write("out/book_txt1.PDB", "old1");
    context.destination = DestinationChoice::L3;
    context.Folder1 = dir.path() + "out"; // the separator is added
    EXPECT_EQ(PDB(src, dir.file("book_txt.PDB"), options, context), out + "book_txt2.PDB");
    EXPECT_EQ(readAll(out + "book_txt.PDB"), "old");
    EXPECT_EQ(readAll(out + "book_txt1.PDB"), "old1");
    EXPECT_EQ(host.written, std::vector<std::string>{out + "book_txt2.PDB"});
    // A directory in the way is not a free name either.
    createDirectories(out + "book_txt3.PDB");
    dir.write("out/book_txt2.PDB", "x");
    EXPECT_EQ(PDB(src, dir.file("book_txt.PDB"), options, context), out + "book_txt4.PDB");

    // When the folder does not exist the book goes to the destination it was given, with no error.
    context.Folder1 = dir.path() + "missing";
    EXPECT_EQ(PDB(src, dir.file("book_txt.PDB"), options, context), dir.file("book_txt.PDB"));
}

TEST_F(PdbTest, SameDirectoryReplacesAnExistingDatabaseWhole) {
    const std::string src = dir.write("s.txt", "new text");
    // The old file is far longer than the new one, so writing over it without shortening it would
    // leave old bytes behind the new text.
    dir.write("s_txt.PDB", std::string(100000, 'o'));
    EXPECT_EQ(PDB(src, dir.file("s_txt.PDB"), options, context), dir.file("s_txt.PDB"));
    EXPECT_EQ(readBook(dir.file("s_txt.PDB")).text, "new text");
    EXPECT_EQ(listFiles(dir.path()).size(), 2u) << "no temporary file is left behind";
}

// The book is written to the temporary directory under the destination's file name, and that path
// is handed to the chosen user. Nothing appears at the destination itself.
TEST_F(PdbTest, AutoInstallGoesThroughTheTemporaryDirectory) {
    const std::string src = dir.write("i.txt", "install me");
    FakeInstall users(2);
    context.destination = DestinationChoice::L1;
    context.UList1 = &users;
    context.userIndex = 1;
    const std::string written = PDB(src, dir.file("i_txt.PDB"), options, context);
    EXPECT_EQ(written, context.tempDirectory + "i_txt.PDB");
    ASSERT_EQ(users.calls.size(), 1u);
    EXPECT_EQ(users.calls[0], std::make_pair(1, written));
    EXPECT_TRUE(fileExists(written)) << "stays after a failed install";
    EXPECT_FALSE(fileExists(dir.file("i_txt.PDB")));

    // No users, or no list at all: as "In the same directory as origin".
    FakeInstall nobody(0);
    context.UList1 = &nobody;
    EXPECT_EQ(PDB(src, dir.file("i_txt.PDB"), options, context), dir.file("i_txt.PDB"));
    EXPECT_TRUE(nobody.calls.empty());
    context.UList1 = nullptr;
    EXPECT_EQ(PDB(src, dir.file("j_txt.PDB"), options, context), dir.file("j_txt.PDB"));
}

// A source that is not there gives an empty path, no error and no report to the host, so a batch
// can go on past it.
TEST_F(PdbTest, MissingSourceIsSkippedAndDeleteOriginalRemovesTheSource) {
    EXPECT_EQ(PDB(dir.file("none.txt"), dir.file("none_txt.PDB"), options, context), "");
    EXPECT_FALSE(fileExists(dir.file("none_txt.PDB")));
    EXPECT_TRUE(host.written.empty());

    options.deleteOriginal = true;
    const std::string src = dir.write("d.txt", "bye");
    PDB(src, dir.file("d_txt.PDB"), options, context);
    EXPECT_FALSE(fileExists(src));
    EXPECT_TRUE(fileExists(dir.file("d_txt.PDB")));
}

// With deletion of the original switched on, going ahead would both overwrite and remove the
// source. The error must come before the file is touched.
TEST_F(PdbTest, ADestinationThatIsTheSourceIsRefused) {
    options.deleteOriginal = true;
    const std::string src = dir.write("self.PDB", "precious");
    try {
        PDB(src, src, options, context);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(src), std::string::npos);
    }
    EXPECT_EQ(readAll(src), "precious");
}

TEST_F(PdbTest, ErrorsNameTheFile) {
    const std::string src = dir.write("e.txt", "x");
    const std::string target = dir.path() + "no/such/folder/e_txt.PDB";
    try {
        PDB(src, target, options, context);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fileExists(src));
}

TEST_F(PdbTest, OnlyDocAndRtfGoToTheWordProcessor) {
    // story.docx is no word-processor document here: its bytes are the text.
    EXPECT_EQ(readBook(convert("story.docx", "plain bytes")).text, "plain bytes");
}

TEST_F(PdbTest, QuickConvertTakesTheEditorTextAndTitleField) {
    context.mode = ConvertMode::QuickConvert;
    const std::string editor = "First line\r\nSecond";
    context.MEdit = editor;
    struct Case {
        std::string field;
        std::string title;
    };
    // The field is trimmed only at its ends, so the two inner spaces stay, unlike in a title taken
    // from the text. The empty field becomes Untitled01 because the case before it took Untitled.
    for (const Case& c : std::vector<Case>{{"  My  Title ", "My  Title"}, {"   ", "Untitled"}, {"", "Untitled01"}}) {
        context.MEditTitle = c.field;
        const std::string out = PDB("Q", dir.file("q.PDB"), options, context);
        const Book b = readBook(out);
        EXPECT_EQ(b.header.title(), c.title);
        EXPECT_EQ(b.text, "First line\nSecond");
    }
    options.deleteOriginal = true; // never applies to the editor
    // There is no file Q to delete; the call passes if it does not throw.
    PDB("Q", dir.file("q.PDB"), options, context);
}

TEST_F(PdbTest, ProgressGrowsByTheShareOverRecords) {
    context.progressShare = 250;
    context.progressTotal = 500;
    convert("p.txt", std::string(3 * 4096 - 10, 'p')); // 3 records: 83 each
    // 250 / 3 is 83 in whole numbers, so the steps from 500 are 583, 666 and 749. The rounding
    // leaves the total one short of the full share of 750.
    EXPECT_EQ(host.progress, (std::vector<int>{583, 666, 749}));
    EXPECT_EQ(host.yields, 3);

    host.progress.clear();
    context.progressShare = 1000;
    // 990 + 1000 would be 1990, which is held to 1000.
    context.progressTotal = 990;
    convert("p2.txt", "x"); // never shown above 1000
    EXPECT_EQ(host.progress, std::vector<int>{1000});
}

} // namespace
} // namespace folidex
