// The e-book batch: output names, directory merges, progress, the closing question, errors.
#include "ebook/MakeEbooks.h"

#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace folidex {
namespace {

using test::readAll;
using test::RecordingHost;
using test::TempDir;

// Runs e-book batches over real files in a temporary folder and checks what lands on disk and what
// the host is told. The fixture joins one EbookBatch to a RecordingHost, so written paths,
// progress values and messages gather there while BtnCovertClick works through the list. Finished
// books are read back: the text by decoding the records, the title from the database header. The
// functions that name an output, mark a directory entry and merge its files are tested on their
// own first, because the batch tests expect names built by them.
std::string bookText(const std::string& path) {
    return DecodeDocText(readAll(path));
}

// Runs the test in a folder of its own, since Quick Convert writes into the current directory.
class InDirectory {
public:
    // The old directory is read in the initialiser, before chdir changes it. If chdir fails the
    // constructor throws and the destructor does not run, which is right because nothing has
    // moved.
    explicit InDirectory(const std::string& dir) : m_old(currentDirectory()) {
        if (::chdir(dir.c_str()) != 0)
            throw std::runtime_error("chdir " + dir);
    }
    // A local of the test body is destroyed before the fixture's members, so the process has left
    // the folder by the time its TempDir goes.
    ~InDirectory() { (void)::chdir(m_old.c_str()); }

private:
    std::string m_old;
};

TEST(MakeOutputName, Cases) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Only the last dot after the last slash becomes an underscore: x.tar.gz gives x.tar_gz.PDB,
    // while the dot in /a.b/c belongs to a folder and stays. A name without a dot gets a bare
    // underscore at its end.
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
        EXPECT_EQ(MakeOutputName(c.in), c.out) << c.in;
        // An output equal to its input would overwrite the source, so even a name that already
        // ends in .PDB must change.
        EXPECT_NE(MakeOutputName(c.in), c.in);
    }
}

TEST(DirectoryEntry, RoundTrip) {
    EXPECT_EQ(directoryEntry("/books/novel"), "/books/novel/*.*");
    EXPECT_EQ(directoryEntry("/books/novel/"), "/books/novel/*.*");
    EXPECT_TRUE(isDirectoryEntry("/books/novel/*.*"));
    EXPECT_FALSE(isDirectoryEntry("/books/novel/a.txt"));
    EXPECT_FALSE(isDirectoryEntry("/books/*.txt"));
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
    const std::string merged = MergeDirectory(entry, &host);
    EXPECT_EQ(merged, dir.file("Dir/Dir1.htm"));
    // Caseless order puts b.txt between A.htm and D.HTML; plain byte order would give <a><d><b>.
    // The picture and the file in the subfolder add nothing.
    EXPECT_EQ(readAll(merged), "<a><b><d>");
    EXPECT_GE(host.yields, 4);
    // Run again: Dir2.htm, and Dir1.htm is one of the merged files now.
    const std::string again = MergeDirectory(entry);
    EXPECT_EQ(again, dir.file("Dir/Dir2.htm"));
    // Dir1.htm sorts after D.HTML, since the dot comes before i, so its whole content follows the
    // three single files.
    EXPECT_EQ(readAll(again), "<a><b><d><a><b><d>");
}

TEST(MergeDirectory, EmptyAndMissingDirectories) {
    TempDir dir;
    dir.write("Empty/pic.png", "x");
    // A folder with nothing to merge still yields a file, an empty one; only a folder that cannot
    // be found is an error.
    EXPECT_EQ(readAll(MergeDirectory(directoryEntry(dir.file("Empty")))), "");
    try {
        MergeDirectory(directoryEntry(dir.file("Gone")));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("Gone")), std::string::npos) << e.what();
    }
}

class BatchTest : public ::testing::Test {
protected:
    TempDir dir;
    RecordingHost host;
    EbookBatch batch;

    void SetUp() override {
        batch.context.host = &host;
        // The host's answer to the closing question is what BtnCovertClick returns after a
        // finished batch.
        host.answer = true;
    }
};

TEST_F(BatchTest, DirectoryOfHtmlAndTextBecomesOneBookThroughTheMergedFile) {
    // The &amp; here makes the override of convertHtmlEntities visible: with the option obeyed it
    // would reach the book undecoded.
    dir.write("Dir/b.txt", "Plain &amp; simple\r\nline two\r\n");
    dir.write("Dir/A.htm", "<html><title>The A Page</title><script>x()</script><p>Hello</p>\r\n</html>\r\n");
    dir.write("Dir/c.jpg", "\xFF\xD8");
    batch.FList = {directoryEntry(dir.file("Dir"))};
    batch.options.convertHtmlEntities = false; // forced on for a directory
    EXPECT_TRUE(BtnCovertClick(batch));
    const std::string out = dir.file("Dir/Dir1_htm.PDB");
    EXPECT_EQ(host.written, std::vector<std::string>{out});
    EXPECT_FALSE(fileExists(dir.file("Dir/Dir1.htm"))) << "the merged file is deleted";
    EXPECT_TRUE(fileExists(dir.file("Dir/b.txt")));
    EXPECT_EQ(bookText(out), "The A PageHello\nPlain & simple\nline two\n");
    EXPECT_EQ(PalmDatabaseView(readAll(out)).header().title(), "TheAPage");
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgBatchComplete);
    EXPECT_EQ(host.messages[0].kind, PromptKind::Question);
    // The count is of list entries, not of merged files: two files went in, but the folder is one
    // entry.
    EXPECT_EQ(host.messages[0].value1, "1");
}

TEST_F(BatchTest, FilesGetTheirOutputNamesAndHtmlByExtension) {
    // Both files hold the same bytes, so the differing results can come only from the extension,
    // whose case does not matter: .TXT keeps the tags, .HTML loses them.
    const std::string a = dir.write("T/a.TXT", "<b>bold</b>");
    const std::string h = dir.write("T/p.HTML", "<b>bold</b>");
    batch.FList = {a, h};
    BtnCovertClick(batch);
    EXPECT_EQ(host.written, (std::vector<std::string>{dir.file("T/a_TXT.PDB"), dir.file("T/p_HTML.PDB")}));
    EXPECT_EQ(bookText(dir.file("T/a_TXT.PDB")), "<b>bold</b>");
    EXPECT_EQ(bookText(dir.file("T/p_HTML.PDB")), "bold");
}

TEST_F(BatchTest, ProgressInSharesAndTheCountOfEveryEntry) {
    batch.FList = {dir.write("1.txt", "a"), dir.file("missing.txt"), dir.write("3.txt", "c"), dir.write("4.txt", "d")};
    host.answer = false;
    EXPECT_FALSE(BtnCovertClick(batch));
    // Each present file's one record moves the total by its share while compressing, then the
    // batch sets it to the entries finished times the share.
    EXPECT_EQ(host.progress, (std::vector<int>{0, 250, 250, 500, 750, 750, 1000, 1000, 1000, 0}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].value1, "4");
    EXPECT_EQ(host.written.size(), 3u);
}

TEST_F(BatchTest, TitlesAreFreshForEachBatch) {
    const std::string a = dir.write("a.txt", "Same");
    batch.FList = {a};
    BtnCovertClick(batch);
    // The second run writes the same book again, so the title read below is its own; anything
    // remembered from the first run would show as a changed title.
    BtnCovertClick(batch);
    EXPECT_EQ(PalmDatabaseView(readAll(dir.file("a_txt.PDB"))).header().title(), "Same");
}

TEST_F(BatchTest, EmptyListDoesNothing) {
    // False although the host would answer true, because no question is asked.
    EXPECT_FALSE(BtnCovertClick(batch));
    EXPECT_TRUE(host.progress.empty());
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(BatchTest, AnErrorEndsTheBatchKeepingEarlierBooks) {
    // A missing folder throws, unlike a missing file, which is passed over. It stands in the
    // middle to show that the first book survives and the third is not begun.
    batch.FList = {dir.write("1.txt", "one"), directoryEntry(dir.file("Gone")), dir.write("3.txt", "three")};
    EXPECT_THROW(BtnCovertClick(batch), Error);
    EXPECT_TRUE(fileExists(dir.file("1_txt.PDB")));
    EXPECT_FALSE(fileExists(dir.file("3_txt.PDB")));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.progress.back(), 0);
}

TEST_F(BatchTest, AFailedConversionRemovesTheMergedFile) {
    dir.write("Dir/a.txt", "text");
    createDirectories(dir.file("Dir/Dir1_htm.PDB")); // a folder where the book would go
    batch.FList = {directoryEntry(dir.file("Dir"))};
    // The merge has succeeded before the book fails to be written, so Dir1.htm exists at the throw
    // and has to be deleted on the error path too.
    EXPECT_THROW(BtnCovertClick(batch), Error);
    EXPECT_FALSE(fileExists(dir.file("Dir/Dir1.htm")));
}

TEST_F(BatchTest, QuickConvertWritesIntoTheCurrentDirectory) {
    InDirectory here(dir.path());
    batch.context.mode = ConvertMode::QuickConvert;
    const std::string editor = "<p>Typed &amp; pasted</p>\r\n";
    batch.context.MEdit = editor;
    batch.FList = {dir.write("ignored.txt", "x")};
    struct Case {
        std::string field;
        std::string file;
        std::string title;
    };
    // A blank field falls back to Untitled, and outer spaces are trimmed. The file name is then
    // made as for any input, with a slash replaced first: a/b becomes a_b, has no dot, and ends as
    // a_b_.PDB. The title keeps the slash.
    for (const Case& c : std::vector<Case>{{"   ", "Untitled_.PDB", "Untitled"},
                                           {" Notes.v2 ", "Notes_v2.PDB", "Notes.v2"},
                                           {"a/b", "a_b_.PDB", "a/b"}}) {
        // The host goes on collecting from run to run, so without clearing, the exact checks below
        // would fail at the second case.
        host.written.clear();
        host.messages.clear();
        batch.context.MEditTitle = c.field;
        EXPECT_TRUE(BtnCovertClick(batch));
        EXPECT_EQ(host.written, std::vector<std::string>{c.file});
        const Bytes data = readAll(dir.file(c.file));
        EXPECT_EQ(PalmDatabaseView(data).header().title(), c.title);
        EXPECT_EQ(DecodeDocText(data), "<p>Typed & pasted</p>\n") << "never HTML";
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].id, MsgQuickComplete);
        EXPECT_EQ(host.progress.back(), 0);
    }
    EXPECT_FALSE(fileExists(dir.file("ignored_txt.PDB")));
}

} // namespace
} // namespace folidex
