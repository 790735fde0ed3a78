// One source into one e-book: loading, filtering, titles, layout, destinations, install, delete.
#include "ebook/EbookConversion.h"

#include "core/ChineseConvert.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "ebook/MakeEbooks.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::hexBytes;
using test::readAll;
using test::RecordingHost;
using test::TempDir;

// An install queue of so many users that records what it is given and fails or queues as told.
class FakeQueue : public InstallQueue {
public:
    explicit FakeQueue(int users, std::string into = {}) : m_users(users), m_into(std::move(into)) {}
    int userCount() const override { return m_users; }
    std::string install(int user, const std::string& path) override {
        calls.push_back({user, path});
        if (m_into.empty())
            throw Error("Cannot queue \"" + path + "\": the queue is broken");
        const std::string queued = m_into + fileNamePart(path);
        copyFileAtomic(path, queued);
        return queued;
    }
    std::vector<std::pair<int, std::string>> calls;

private:
    int m_users;
    std::string m_into;
};

struct Book {
    DatabaseHeader header;
    DocHeader doc;
    std::size_t records = 0;
    std::string text;
};

Book readBook(const std::string& path) {
    const Bytes data = readAll(path);
    const PalmDatabaseView view(data);
    Book b;
    b.header = view.header();
    b.records = view.recordCount();
    b.doc = *parseDocHeader(view.record(0));
    b.text = b.doc.compression == 2 ? DecodeDocBook(data) : std::string(view.data().substr(view.entry(1).offset));
    return b;
}

class EbookConversionTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    TitleList titles;
    ConversionOptions options;
    Destination destination;
    InstallQueue* queue = nullptr;

    // One source's database, its title settled against the fixture's list.
    Book book(const std::string& name, const std::string& bytes, std::optional<std::string> title = {}) {
        const std::string path =
            dir.write("db/" + name, makeEbookDatabase({bytes, name, title, "CP1252"}, options, titles, 0x12345678));
        return readBook(path);
    }
    std::string titleOf(const std::string& name, const std::string& bytes) { return book(name, bytes).header.title(); }

    // The e-book task over the sources, the window's way.
    TaskReport run(const std::vector<std::string>& sources) {
        EbookRequest request;
        request.sources = sources;
        request.options = {options, destination};
        request.setup = test::windowSetup(0x12345678, queue);
        return makeEbooks(request, host);
    }
    // Converts a source file written with the given name and bytes; returns the path written.
    std::string convert(const std::string& name, const std::string& bytes) {
        const TaskReport report = run({dir.write(name, bytes)});
        EXPECT_EQ(report.outputs().size(), 1u) << (report.failure() ? report.failure()->message : "");
        return report.outputs().empty() ? std::string() : report.outputs().front();
    }
};

TEST_F(EbookConversionTest, LayoutOfEmptyAndShortSources) {
    struct Case {
        bool compress;
        bool backup;
        std::string text;
        std::size_t records;
    };
    for (const Case& c : std::vector<Case>{{true, true, "", 2},
                                           {false, false, "", 2},
                                           {true, true, std::string(4096, 'x'), 3},
                                           {false, true, std::string(5000, 'y'), 3}}) {
        SCOPED_TRACE(c.text.size() * 10 + c.compress);
        options.compress = c.compress;
        options.backup = c.backup;
        const std::string out = convert("a.txt", c.text);
        EXPECT_EQ(out, dir.file("a_txt.PDB"));
        const Bytes data = readAll(out);
        const PalmDatabaseView view(data);
        ASSERT_EQ(view.recordCount(), c.records);
        const DatabaseHeader& h = view.header();
        EXPECT_EQ(h.typeText() + h.creatorText(), "TEXtREAd");
        EXPECT_EQ(h.attributes, c.backup ? 8 : 0);
        EXPECT_EQ(h.creationDate, 0x12345678);
        EXPECT_EQ(h.modificationDate, 0x12345678);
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
    }
}

TEST_F(EbookConversionTest, TitleSources) {
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        bool automatic;
        std::string title;
    };
    const std::string forty(40, 'L');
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
        options.titleFromText = c.automatic;
        EXPECT_EQ(titleOf(c.file, c.bytes), c.title) << c.name;
    }
}

TEST_F(EbookConversionTest, UnfilteredTextKeepsSpacesTagsAndRawTitle) {
    // None of the six options that start the character pass.
    options.removeLineBreaks = LineBreakRemoval::None;
    options.compress = false;
    options.removeHtmlTags = false;
    options.ignoreSingleLineBreaks = false;
    options.removeAllSpaces = true;
    options.isHtml = true;
    options.trim = SpaceTrim::Both;
    const std::string html = "<html><title>X</title>\r\n a  b &amp; \r\n";
    const Book b = book("page.htm", html);
    EXPECT_EQ(b.text, html);
    EXPECT_EQ(b.header.title(), "<html><title>X</title>");
}

TEST_F(EbookConversionTest, HtmlTitleWinsOverFirstLine) {
    options.isHtml = true;
    const Book b = book("page.html", "<html>\n<head><TITLE>My Book</TITLE></head>\n<body>x</body>");
    EXPECT_EQ(b.header.title(), "MyBook");
    EXPECT_EQ(b.text, "x"); // the head is no text, nor the line breaks around it
}

TEST_F(EbookConversionTest, TitlesAreUniqueInTheBatchWithoutRegardToCase) {
    EXPECT_EQ(titleOf("1.txt", "Book"), "Book");
    EXPECT_EQ(titleOf("2.txt", "book"), "book01");
    EXPECT_EQ(titleOf("3.txt", "BOOK"), "BOOK02");
    EXPECT_EQ(titleOf("4.txt", "Book01"), "Book0101"); // Book01 is taken already
}

TEST(FinalTitle, NumbersFromTenAndThreeDigitsFitTheNameField) {
    TitleList titles;
    const std::string t29(29, 'x');
    for (int i = 0; i < 100; ++i)
        finalTitle(t29, titles);
    EXPECT_EQ(titles.titles()[9], t29 + "09");
    EXPECT_EQ(titles.titles()[10], t29 + "10");
    EXPECT_EQ(titles.titles()[99], t29 + "99");
    EXPECT_EQ(finalTitle(t29, titles), std::string(28, 'x') + "100");

    // A double-byte character is never cut in two to make room for the number.
    const std::string dbcs = std::string(27, 'a') + hexBytes("B0 A1"); // 29 bytes
    TitleList t2;
    for (int i = 0; i < 100; ++i)
        finalTitle(dbcs, t2);
    const std::string hundredth = finalTitle(dbcs, t2);
    EXPECT_EQ(hundredth, std::string(27, 'a') + "100");
    for (const std::string& t : t2.titles())
        EXPECT_LE(t.size(), 31u);
}

TEST(FinalTitle, Rules) {
    struct Case {
        std::string in;
        std::string out;
    };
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

TEST_F(EbookConversionTest, ChineseConversionAfterTheTitleIsRegistered) {
    options.chinese = ChineseConversion::Big5ToGb;
    const std::string big5 = hexBytes("A4 A4 A4 E5"); // the two characters "Chinese text" in BIG5
    const Book first = book("c1.txt", big5 + "\r\n" + big5);
    const Book second = book("c2.txt", big5);
    EXPECT_EQ(first.header.title(), hexBytes("D6 D0 CE C4"));
    EXPECT_EQ(first.text, hexBytes("D6 D0 CE C4 0A D6 D0 CE C4"));
    EXPECT_EQ(second.header.title(), hexBytes("D6 D0 CE C4") + "01");
    EXPECT_EQ(titles.titles()[0], big5);
}

TEST_F(EbookConversionTest, DestinationInTheFollowDirectoryIsNumberedNeverReplaced) {
    const std::string src = dir.write("book.txt", "text");
    const std::string out = dir.path() + "out/";
    dir.write("out/book_txt.PDB", "old");
    dir.write("out/book_txt1.PDB", "old1");
    destination = {DestinationKind::IntoFolder, dir.path() + "out"}; // the separator is added
    EXPECT_EQ(run({src}).outputs(), std::vector<std::string>{out + "book_txt2.PDB"});
    EXPECT_EQ(readAll(out + "book_txt.PDB"), "old");
    EXPECT_EQ(readAll(out + "book_txt1.PDB"), "old1");
    EXPECT_EQ(host.written, std::vector<std::string>{out + "book_txt2.PDB"});
    // A directory in the way is not a free name either.
    createDirectories(out + "book_txt3.PDB");
    dir.write("out/book_txt2.PDB", "x");
    EXPECT_EQ(run({src}).outputs(), std::vector<std::string>{out + "book_txt4.PDB"});

    destination.folder = dir.path() + "missing";
    EXPECT_EQ(run({src}).outputs(), std::vector<std::string>{dir.file("book_txt.PDB")});
}

TEST_F(EbookConversionTest, SameDirectoryReplacesAnExistingDatabaseWhole) {
    dir.write("s_txt.PDB", BuildDocDatabase(std::string(100000, 'o'), "Old", {})); // an older book of it
    EXPECT_EQ(convert("s.txt", "new text"), dir.file("s_txt.PDB"));
    EXPECT_EQ(readBook(dir.file("s_txt.PDB")).text, "new text");
    EXPECT_EQ(listFiles(dir.path()).size(), 2u) << "no temporary file is left behind";
}

TEST_F(EbookConversionTest, AutoInstallIsStagedOutsideTheSourceFolderAndRemovedOnceQueued) {
    const std::string src = dir.write("i.txt", "install me");
    createDirectories(dir.path() + "queue");
    FakeQueue users(2, dir.path() + "queue/");
    queue = &users;
    destination = {DestinationKind::PalmDesktopUser, {}, 1};
    const TaskReport report = run({src});
    ASSERT_EQ(users.calls.size(), 1u);
    EXPECT_EQ(users.calls[0].first, 1);
    EXPECT_EQ(fileNamePart(users.calls[0].second), "i_txt.PDB");
    EXPECT_NE(directoryPart(users.calls[0].second), dir.path()) << "never staged beside the source";
    EXPECT_FALSE(fileExists(users.calls[0].second)) << "the staged copy is removed once queued";
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_TRUE(report.entries[0].queued);
    EXPECT_EQ(report.entries[0].output, dir.path() + "queue/i_txt.PDB");
    EXPECT_EQ(readBook(report.entries[0].output).text, "install me");
    EXPECT_FALSE(fileExists(dir.file("i_txt.PDB")));

    // A queue that fails: the entry fails, naming the file, which stays where it was staged.
    FakeQueue broken(2);
    queue = &broken;
    const TaskReport failed = run({src});
    ASSERT_TRUE(failed.stopped);
    EXPECT_NE(failed.failure()->message.find("i_txt.PDB"), std::string::npos);
    EXPECT_TRUE(fileExists(broken.calls.at(0).second));
    removeFile(broken.calls.at(0).second);

    // No users, or no queue at all: as "In the same directory as origin".
    FakeQueue nobody(0);
    queue = &nobody;
    EXPECT_EQ(run({src}).outputs(), std::vector<std::string>{dir.file("i_txt.PDB")});
    EXPECT_TRUE(nobody.calls.empty());
    queue = nullptr;
    EXPECT_EQ(run({dir.write("j.txt", "x")}).outputs(), std::vector<std::string>{dir.file("j_txt.PDB")});
}

TEST_F(EbookConversionTest, MissingSourceIsSkippedAndDeleteOriginalRemovesTheSource) {
    const TaskReport report = run({dir.file("none.txt")});
    EXPECT_FALSE(fileExists(dir.file("none_txt.PDB")));
    EXPECT_TRUE(host.written.empty());
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].outcome, EntryOutcome::Skipped);
    EXPECT_EQ(report.entries[0].reason, SkipReason::Missing);
    EXPECT_FALSE(report.entries[0].prompt) << "the window passes over it in silence";
    EXPECT_FALSE(report.stopped);

    options.deleteOriginal = true;
    const std::string src = dir.write("d.txt", "bye");
    run({src});
    EXPECT_FALSE(fileExists(src));
    EXPECT_TRUE(fileExists(dir.file("d_txt.PDB")));
}

TEST_F(EbookConversionTest, AnOutputThatIsTheSourceIsRefused) {
    options.deleteOriginal = true;
    const std::string src = dir.write("self.txt", "precious");
    // The output's name is a link to the source: writing it would replace the source.
    std::filesystem::create_symlink(src, dir.file("self_txt.PDB"));
    const TaskReport report = run({src});
    ASSERT_TRUE(report.stopped);
    EXPECT_NE(report.failure()->message.find(dir.file("self_txt.PDB")), std::string::npos);
    EXPECT_EQ(readAll(src), "precious");
}

TEST_F(EbookConversionTest, ErrorsNameTheFile) {
    const std::string src = dir.write("e.txt", "x");
    createDirectories(dir.file("e_txt.PDB")); // a folder where the book would go
    const TaskReport report = run({src});
    ASSERT_TRUE(report.stopped);
    EXPECT_NE(report.failure()->message.find(dir.file("e_txt.PDB")), std::string::npos) << report.failure()->message;
    EXPECT_TRUE(fileExists(src));
}

TEST_F(EbookConversionTest, BinaryFilesAreRefusedUnlessEveryFileIsTakenAsText) {
    EXPECT_EQ(readBook(convert("notes.md", "# plain bytes")).text, "# plain bytes");

    const std::string png = dir.write("picture.txt", "\x89PNG\r\n\x1A\n");
    const std::string docx = dir.write("story.docx", "plain bytes");
    TaskReport report = run({png});
    ASSERT_NE(report.failure(), nullptr);
    EXPECT_EQ(report.failure()->message, "Cannot convert \"" + png + "\": it is a PNG image, not text");
    EXPECT_FALSE(fileExists(dir.file("picture_txt.PDB")));

    EbookRequest request;
    request.sources = {png, docx};
    request.options = {options, destination};
    request.sourcesAsText = true;
    report = makeEbooks(request, host);
    ASSERT_EQ(report.outputs().size(), 2u);
    EXPECT_EQ(readBook(report.outputs()[0]).text, "\x89PNG\n\x1A\n"); // its CR removed as in any text
    EXPECT_EQ(readBook(report.outputs()[1]).text, "plain bytes");

    // In a directory, such a file is left out of the merge with a warning.
    dir.write("d/a.txt", "text ");
    const std::string zip = dir.write("d/b.txt", "PK\x03\x04");
    report = run({directoryEntry(dir.file("d"))});
    ASSERT_EQ(report.outputs().size(), 1u);
    EXPECT_EQ(readBook(report.outputs()[0]).text, "text ");
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Left out \"" + zip + "\": it is a ZIP archive, not text"});
}

TEST_F(EbookConversionTest, QuickConvertTakesTheEditorTextAndTitleField) {
    struct Case {
        std::string field;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"  My  Title ", "My  Title"}, {"   ", "Untitled"}}) {
        EbookRequest request;
        request.quick = QuickText{"First line\r\nSecond", c.field, dir.path()};
        request.options = {options, destination};
        request.options.conversion.deleteOriginal = true; // never applies to the editor
        const TaskReport report = makeEbooks(request, host);
        ASSERT_EQ(report.outputs().size(), 1u);
        const Book b = readBook(report.outputs()[0]);
        EXPECT_EQ(b.header.title(), c.title);
        EXPECT_EQ(b.text, "First line\nSecond");
        EXPECT_EQ(report.closing->id, MsgQuickComplete);
    }
    EXPECT_TRUE(fileExists(dir.file("My  Title_.PDB")));
    EXPECT_TRUE(fileExists(dir.file("Untitled_.PDB")));
}

TEST_F(EbookConversionTest, ProgressGrowsByTheShareOverRecords) {
    const std::string a = dir.write("p.txt", std::string(3 * 4096 - 10, 'p')); // 3 records
    const std::string b = dir.write("q.txt", "x");
    const std::string c = dir.write("r.txt", "y");
    const std::string d = dir.write("s.txt", "z");
    run({a, b, c, d}); // a share of 250 each: 83 a record
    EXPECT_EQ(std::vector<int>(host.progress.begin(), host.progress.begin() + 5),
              (std::vector<int>{0, 83, 166, 249, 250}));
    EXPECT_EQ(host.progress.back(), 1000);
    for (const int p : host.progress)
        EXPECT_LE(p, 1000);
}

} // namespace
} // namespace folidex

namespace folidex {

// Handed to a sink, the book is the one made whole, its title settled the same; a text too long for a
// book fails naming the source, before anything is written, and the sink's own error passes unchanged.
TEST(WriteEbookDatabase, SameBookAndErrorsAsTheWholeOne) {
    struct Collect : DocDatabaseSink {
        Bytes book;
        bool fail = false;
        void write(std::string_view bytes) override {
            if (fail)
                throw Error("Cannot write \"out.PDB\": disk full");
            book.append(bytes);
        }
        void overwrite(std::size_t offset, std::string_view bytes) override {
            book.replace(offset, bytes.size(), bytes);
        }
    };
    ConversionOptions options;
    options.tabs = TabHandling::Spaces;
    const Bytes source = "Title line\n\tindented " + test::randomBytes(9000, 4);
    TitleList wholeTitles, sinkTitles;
    const Bytes whole = makeEbookDatabase({source, "a.txt", {}, {}}, options, wholeTitles, 7);
    Collect collect;
    writeEbookDatabase({source, "a.txt", {}, {}}, options, sinkTitles, 7, collect);
    EXPECT_EQ(collect.book, whole);
    Collect second; // the second book of one title is numbered alike
    writeEbookDatabase({source, "a.txt", {}, {}}, options, sinkTitles, 7, second);
    EXPECT_EQ(second.book, makeEbookDatabase({source, "a.txt", {}, {}}, options, wholeTitles, 7));

    ConversionOptions raw; // no character pass: the text goes in as it is
    raw.compress = false;
    raw.removeLineBreaks = LineBreakRemoval::None;
    raw.removeHtmlTags = false;
    raw.ignoreSingleLineBreaks = false;
    ASSERT_FALSE(raw.runsCharacterPass());
    Collect untouched;
    const std::string error = test::errorOf([&] {
        writeEbookDatabase({Bytes(kDocMaxTextLength + 1, 'a'), "big.txt", {}, {}}, raw, sinkTitles, 0, untouched);
    });
    EXPECT_EQ(error.rfind("Cannot convert \"big.txt\": the text is too long for one e-book", 0), 0u) << error;
    EXPECT_TRUE(untouched.book.empty());
    Collect failing;
    failing.fail = true;
    EXPECT_EQ(test::errorOf([&] {
                  writeEbookDatabase({source, "a.txt", {}, {}}, options, sinkTitles, 0, failing);
              }),
              "Cannot write \"out.PDB\": disk full");
}

} // namespace folidex
