// The e-book batch: output names, directory merges, progress, the closing question, errors.
#include "ebook/MakeEbooks.h"

#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "ebook/SourceKind.h"
#include "platform/Files.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace folidex {
namespace {

using test::readAll;
using test::RecordingHost;
using test::TempDir;

std::string bookText(const std::string& path) {
    return DecodeDocBook(readAll(path));
}

TEST(OutputNameFor, Cases) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : std::vector<Case>{
             {"", "Tarvo.PDB"},
             {"/T/a.TXT", "/T/a_TXT.PDB"},
             {"/Books/story.txt", "/Books/story_txt.PDB"},
             {"/Books/README", "/Books/README_.PDB"},
             {"Untitled", "Untitled_.PDB"},
             {"/a.b/c", "/a.b/c_.PDB"},
             {"x.tar.gz", "x.tar_gz.PDB"},
             {".txt", "_txt.PDB"},
             {"a.", "a_.PDB"},
             {"/books/x_txt.PDB", "/books/x_txt_PDB.PDB"},
         }) {
        EXPECT_EQ(outputNameFor(c.in), c.out) << c.in;
        EXPECT_NE(outputNameFor(c.in), c.in);
    }
}

TEST(ArchiveBookNames, EntriesMadeFileNamesAndKeptApart) {
    EXPECT_EQ(archiveBookNames("/b/stories.fb2.zip", {"first.fb2", "more/second.fb2", "First.FB2", "first.fb2"}),
              (std::vector<std::string>{"/b/stories.fb2_zip-first.PDB", "/b/stories.fb2_zip-more_second.PDB",
                                        "/b/stories.fb2_zip-First2.PDB", "/b/stories.fb2_zip-first3.PDB"}));
    EXPECT_EQ(archiveBookNames("x.epub", {"OEBPS/a.b/book", "a:b?\x01.opf", "../up.opf"}),
              (std::vector<std::string>{"x_epub-OEBPS_a.b_book.PDB", "x_epub-a_b__.PDB", "x_epub-.._up.PDB"}));
    // Cut to 64 bytes, never inside a character.
    const std::string long_ = archiveBookNames("a.zip", {std::string(63, 'x') + "\xC3\xA9.fb2"}).front();
    EXPECT_EQ(long_, "a_zip-" + std::string(63, 'x') + ".PDB");
}

TEST(DirectoryEntry, RoundTrip) {
    EXPECT_EQ(directoryEntry("/books/novel"), "/books/novel/*.*");
    EXPECT_EQ(directoryEntry("/books/novel/"), "/books/novel/*.*");
    EXPECT_TRUE(isDirectoryEntry("/books/novel/*.*"));
    EXPECT_FALSE(isDirectoryEntry("/books/novel/a.txt"));
    EXPECT_FALSE(isDirectoryEntry("/books/*.txt"));
    EXPECT_FALSE(isDirectoryEntry("/books/*.*/a.txt")) << "only the end of an entry makes it a directory";
    std::string directory;
    EXPECT_TRUE(isDirectoryEntry("/books/novel/*.*", &directory));
    EXPECT_EQ(directory, "/books/novel/");
    // The user is shown the folder, never the wildcard.
    EXPECT_EQ(shownEntry("/books/novel/*.*"), "/books/novel/");
    EXPECT_EQ(shownEntryName("/books/novel/*.*"), "novel/");
    EXPECT_EQ(shownEntry("/books/a.txt"), "/books/a.txt");
    EXPECT_EQ(shownEntryName("/books/a.txt"), "a.txt");
}

TEST(MergeDirectory, KeepsTextAndHtmlInCaselessOrder) {
    TempDir dir;
    dir.write("Dir/b.txt", "<b>");
    dir.write("Dir/A.htm", "<a>");
    dir.write("Dir/c.jpg", "jpg");
    dir.write("Dir/D.HTML", "<d>");
    dir.write("Dir/sub/e.txt", "nested");
    const std::string entry = directoryEntry(dir.file("Dir"));
    RecordingHost host;
    const MergedDirectory merged = mergeDirectory(entry, &host);
    EXPECT_EQ(merged.name, dir.file("Dir/Dir1.htm"));
    EXPECT_EQ(merged.text, "<a><b><d>");
    EXPECT_GE(host.yields, 4);
    // Nothing is written into the directory: a run that is stopped leaves nothing to merge next time.
    EXPECT_FALSE(test::exists(merged.name));
    // A Dir1.htm of the user's own is merged like any file, and the name takes the next number.
    dir.write("Dir/Dir1.htm", "<1>");
    const MergedDirectory again = mergeDirectory(entry);
    EXPECT_EQ(again.name, dir.file("Dir/Dir2.htm"));
    EXPECT_EQ(again.text, "<a><b><d><1>");
}

TEST(MergeDirectory, EmptyAndMissingDirectories) {
    TempDir dir;
    dir.write("Empty/pic.png", "x");
    EXPECT_EQ(mergeDirectory(directoryEntry(dir.file("Empty"))).text, "");
    try {
        mergeDirectory(directoryEntry(dir.file("Gone")));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("Gone")), std::string::npos) << e.what();
    }
}

class MakeEbooksTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    EbookRequest request;

    void SetUp() override { request.setup = test::windowSetup(); }
    TaskReport run() { return makeEbooks(request, host); }
};

TEST_F(MakeEbooksTest, DirectoryOfHtmlAndTextBecomesOneBookThroughTheMergedFile) {
    dir.write("Dir/b.txt", "Plain &amp; simple\r\nline two\r\n");
    dir.write("Dir/A.htm", "<html><title>The A Page</title><script>x()</script><p>Hello</p>\r\n</html>\r\n");
    dir.write("Dir/c.jpg", "\xFF\xD8");
    request.sources = {directoryEntry(dir.file("Dir"))};
    request.options.conversion.convertHtmlEntities = false; // forced on for a directory
    const TaskReport report = run();
    const std::string out = dir.file("Dir/Dir1_htm.PDB");
    EXPECT_EQ(host.written, std::vector<std::string>{out});
    EXPECT_EQ(report.entries.at(0).source, request.sources[0]);
    EXPECT_FALSE(fileExists(dir.file("Dir/Dir1.htm"))) << "the merged file is deleted";
    EXPECT_TRUE(fileExists(dir.file("Dir/b.txt")));
    EXPECT_EQ(bookText(out), "Hello\nPlain & simple\nline two\n");
    EXPECT_EQ(PalmDatabaseView(readAll(out)).header().title(), "TheAPage");
    ASSERT_TRUE(report.closing);
    EXPECT_EQ(report.closing->id, MsgBatchComplete);
    EXPECT_EQ(report.closing->kind, PromptKind::Question);
    EXPECT_EQ(report.closing->value1, "1");
}

TEST_F(MakeEbooksTest, FilesGetTheirOutputNamesAndHtmlByExtension) {
    const std::string a = dir.write("T/a.TXT", "<b>bold</b>");
    const std::string h = dir.write("T/p.HTML", "<b>bold</b>");
    request.sources = {a, h};
    run();
    EXPECT_EQ(host.written, (std::vector<std::string>{dir.file("T/a_TXT.PDB"), dir.file("T/p_HTML.PDB")}));
    EXPECT_EQ(bookText(dir.file("T/a_TXT.PDB")), "<b>bold</b>");
    EXPECT_EQ(bookText(dir.file("T/p_HTML.PDB")), "bold");
}

TEST_F(MakeEbooksTest, ProgressInSharesAndTheCountOfEveryEntry) {
    request.sources = {dir.write("1.txt", "a"), dir.file("missing.txt"), dir.write("3.txt", "c"),
                       dir.write("4.txt", "d")};
    const TaskReport report = run();
    // Each present file's one record moves the total by its share while compressing, then the
    // batch sets it to the entries finished times the share.
    EXPECT_EQ(host.progress, (std::vector<int>{0, 250, 250, 500, 750, 750, 1000, 1000, 1000}));
    EXPECT_EQ(report.closing->value1, "4");
    EXPECT_EQ(host.written.size(), 3u);
}

TEST_F(MakeEbooksTest, TitlesAreFreshForEachBatch) {
    request.sources = {dir.write("a.txt", "Same")};
    run();
    run();
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("a_txt.PDB"))).header().title(), "Same");
}

TEST_F(MakeEbooksTest, EmptyListDoesNothing) {
    const TaskReport report = run();
    EXPECT_TRUE(host.progress.empty());
    EXPECT_FALSE(report.closing);
    EXPECT_TRUE(report.entries.empty());
}

TEST_F(MakeEbooksTest, AnErrorEndsTheBatchKeepingEarlierBooks) {
    request.sources = {dir.write("1.txt", "one"), directoryEntry(dir.file("Gone")), dir.write("3.txt", "three")};
    const TaskReport report = run();
    EXPECT_TRUE(report.stopped);
    EXPECT_NE(report.failure()->message.find(dir.file("Gone")), std::string::npos) << report.failure()->message;
    EXPECT_TRUE(fileExists(dir.file("1_txt.PDB")));
    EXPECT_FALSE(fileExists(dir.file("3_txt.PDB")));
    EXPECT_FALSE(report.closing);

    // The command line's way: the failure is reported and the batch goes on.
    request.setup = test::commandLineSetup();
    const TaskReport goesOn = run();
    EXPECT_FALSE(goesOn.stopped);
    EXPECT_TRUE(fileExists(dir.file("3_txt.PDB")));
    EXPECT_EQ(test::problems(goesOn).size(), 1u);
}

TEST_F(MakeEbooksTest, AFailedConversionRemovesTheMergedFile) {
    dir.write("Dir/a.txt", "text");
    createDirectories(dir.file("Dir/Dir1_htm.PDB")); // a folder where the book would go
    request.sources = {directoryEntry(dir.file("Dir"))};
    EXPECT_TRUE(run().stopped);
    EXPECT_FALSE(fileExists(dir.file("Dir/Dir1.htm")));
}

TEST_F(MakeEbooksTest, QuickConvertWritesIntoItsFolder) {
    request.sources = {dir.write("ignored.txt", "x")};
    struct Case {
        std::string field;
        std::string file;
        std::string title;
    };
    for (const Case& c : std::vector<Case>{{"   ", "Untitled_.PDB", "Untitled"},
                                           {" Notes.v2 ", "Notes_v2.PDB", "Notes.v2"},
                                           {"a/b", "a_b_.PDB", "a/b"}}) {
        host.written.clear();
        request.quick = QuickText{"<p>Typed &amp; pasted</p>\r\n", c.field, dir.path() + "out"};
        createDirectories(dir.path() + "out");
        const TaskReport report = run();
        EXPECT_EQ(host.written, std::vector<std::string>{dir.path() + "out/" + c.file});
        const Bytes data = readAll(dir.path() + "out/" + c.file);
        EXPECT_EQ(PalmDatabaseView(data).header().title(), c.title);
        EXPECT_EQ(DecodeDocBook(data), "<p>Typed & pasted</p>\n") << "never HTML";
        ASSERT_TRUE(report.closing);
        EXPECT_EQ(report.closing->id, MsgQuickComplete);
        EXPECT_EQ(host.progress.back(), 1000);
    }
    EXPECT_FALSE(fileExists(dir.file("ignored_txt.PDB")));
}

// A script stands in for the word processor: for each document it writes an HTML page with two
// headings and a page footer when asked for HTML, else the plain text; each start is logged.
TEST_F(MakeEbooksTest, DocumentsGiveTheirHeadingsAsBookmarksWhenAskedWithOneConverterStart) {
    const test::StandInWordProcessor office(dir, {.atStart = {}, .eachDocument = R"(case "$to" in
    *HTML*) printf '<!DOCTYPE html>\n<html>\n<head>\n\t<meta http-equiv="content-type" content="text/html; charset=utf-8"/>\n\t<title></title>\n</head>\n<body><h1 class="western">\nOne of %s</h1>\n<p>caf\303\251 &amp; more</p>\n<h2><a name="x"></a>Two</h2>\n<p>end</p>\n<div title="footer"><p>\n\t<span>1</span>\n</p>\n</div>\n</body>\n</html>' "$name" > "$o";;
    *) printf 'One of %s\r\ncaf\303\251 & more\r\nTwo\r\nend\r\n' "$name" > "$o";;
  esac)"});
    test::ScopedEnv converter("FOLIDEX_SOFFICE", office.path());
    const std::string a = dir.write("a.docx", "x");
    const std::string b = dir.write("b.odt", "x");
    dir.write("D/c.rtf", "x");
    request.sources = {a, b, directoryEntry(dir.file("D"))};
    request.setup.codePage = "CP1252";
    const auto runs = [&] { return office.runs(); };

    // By default a document's book is its plain text, as it has always been.
    run();
    const std::string plain = readAll(dir.file("a_docx.PDB"));
    EXPECT_EQ(bookText(dir.file("a_docx.PDB")), "One of folidex.docx\ncaf\xE9 & more\nTwo\nend\n");
    EXPECT_TRUE(readDocBookmarks(PalmDatabaseView(plain)).empty());
    EXPECT_EQ(runs(), 2); // the list's documents, then the directory's

    for (const BookmarkSource asked : {BookmarkSource::Contents, BookmarkSource::Headings}) {
        request.options.conversion.bookmarks = asked;
        request.options.destination.kind = DestinationKind::IntoFolder;
        request.options.destination.folder = dir.file(std::to_string(static_cast<int>(asked)));
        ASSERT_TRUE(createDirectory(request.options.destination.folder));
        run();
        const std::string book = request.options.destination.folder + "/a_docx.PDB";
        const std::string text = "One of folidex.docx\ncaf\xE9 & more\nTwo\nend\n";
        EXPECT_EQ(bookText(book), text);
        EXPECT_EQ(readDocBookmarks(PalmDatabaseView(readAll(book))),
                  (std::vector<Bookmark>{{"One of folidex.", 0}, {"Two", text.find("Two")}}));
        // The directory's document joins as its page, headings and all.
        const std::string merged = request.options.destination.folder + "/D1_htm.PDB";
        EXPECT_EQ(readDocBookmarks(PalmDatabaseView(readAll(merged))).size(), 2U);
    }
    EXPECT_EQ(runs(), 6);
}

// A converter that hands back more than any source may be makes no book: its output is refused by its
// size before a byte of it is read, and the document fails by name, alone, wherever it stands.
TEST_F(MakeEbooksTest, ConverterOutputLargerThanAnySourceFailsTheDocument) {
    const test::StandInWordProcessor office(
        dir, {.atStart = {},
              .eachDocument =
                  R"sh(case "$(cat "$doc")" in huge) truncate -s "$HUGE" "$o";; *) printf 'small' > "$o";; esac)sh"});
    test::ScopedEnv converter("FOLIDEX_SOFFICE", office.path());
    test::ScopedEnv huge("HUGE", std::to_string(kSourceMax + 1)); // sparse: no disk, and no memory unless read
    const std::string letter = dir.write("letter.doc", "huge");
    const std::string note = dir.write("note.doc", "small");
    dir.write("D/memo.doc", "huge");
    request.sources = {letter, note, directoryEntry(dir.file("D"))};
    request.setup.onFailure = FailurePolicy::NextEntry;
    const TaskReport report = run();
    ASSERT_EQ(report.entries.size(), 3u);
    for (const std::size_t i : {0u, 2u}) {
        EXPECT_EQ(report.entries[i].outcome, EntryOutcome::Failed);
        const std::string& message = report.entries[i].message;
        EXPECT_NE(message.find(i == 0 ? letter : dir.file("D/memo.doc")), std::string::npos) << message;
        EXPECT_NE(message.find("the word processor made a text of 1023 MB; a source of more than 1023 MB"),
                  std::string::npos)
            << message;
    }
    EXPECT_FALSE(test::exists(dir.file("letter_doc.PDB")));
    EXPECT_FALSE(test::exists(dir.file("D/D1_htm.PDB")));
    EXPECT_EQ(bookText(dir.file("note_doc.PDB")), "small");
}

} // namespace
} // namespace folidex
