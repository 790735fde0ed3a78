#include "transfer/Retrieve.h"

#include "core/DocLayout.h"
#include "core/Error.h"
#include "support/TestSupport.h"
#include "transfer/TransferBatch.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

inline folidex::RetrieveOptions retrieveTo(const std::string& directory) {
    folidex::RetrieveOptions o;
    o.TxtDoc = directory;
    return o;
}

TEST(Retrieve, CompleteLineEnds) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"\r\r\n", "\r\n\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"end\r", "end\r"},
        {"\n", "\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(toHex(CompleteLineEnds(in)), toHex(out)) << toHex(in);
}

TEST(Retrieve, SafeFileNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"Novel", "Novel"},
        {"a/b", "a_b"},
        {"../up", ".._up"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"a:b*c?\"<>|\\", "a_b_c______"},
        {"x\x01y", "x_y"},
        {"\xB0\xA1.txt", "\xB0\xA1.txt"},
        {"My Book", "My Book"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeFileName(in), out) << in;
}

TEST(Retrieve, TargetDirectoryIsTheTextUpToItsLastSeparator) {
    EXPECT_EQ(RetrieveTargetDirectory("/books/"), "/books/");
    EXPECT_EQ(RetrieveTargetDirectory("/books"), "/");
    EXPECT_EQ(RetrieveTargetDirectory("books"), "");
    EXPECT_EQ(RetrieveTargetDirectory(""), "");
}

TEST(Retrieve, TextOfHandMadeBooks) {
    struct Case {
        const char* what;
        Bytes db;
        std::string text;
    };
    const Case cases[] = {
        {"compressed, record 0 only", makeDatabase("T", "TEXtREAd", {docRecord0(2)}), ""},
        {"plain, every record after record 0 back to back",
         makeDatabase("T", "TEXtREAd", {docRecord0(1), "one ", "two ", "\x01\x02 extra"}), "one two \x01\x02 extra"},
        {"compression word 3 is plain", makeDatabase("T", "TEXtREAd", {docRecord0(3), "\x80\x01raw"}), "\x80\x01raw"},
        {"plain, record 0 only", makeDatabase("T", "TEXtREAd", {docRecord0(1)}), ""},
        {"compressed tokens", makeDatabase("T", "TEXtREAd", {docRecord0(2), hexBytes("61 62 63 80 18 C1")}),
         "abcabc A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toHex(DocText(c.db)), toHex(c.text));
    }
    // Files cut short anywhere never make the reader step outside them.
    const Bytes full = makeDatabase("T", "TEXtREAd", {docRecord0(2), "abc"});
    for (std::size_t n = 0; n <= full.size(); ++n)
        (void)DocText(std::string_view(full).substr(0, n));
}

TEST(Retrieve, BuiltBooksComeBackWhole) {
    std::string text = randomBytes(3 * 4096, 7); // every byte value, a length that ends in an empty record
    text += "Line one\r\nLine two\n";
    text.resize(3 * 4096);
    for (const bool compress : {true, false}) {
        const Bytes db = BuildDocDatabase(text, "Random", {compress, true, 0});
        EXPECT_EQ(DocText(db), text) << compress;
    }
}

TEST(Retrieve, TitlesAndOutputNames) {
    const Bytes titled = makeDatabase("  My Book \x01  ", "TEXtREAd", {docRecord0(1)});
    EXPECT_EQ(DocTitle(titled), "My Book");
    EXPECT_EQ(RetrieveOutputName("/data/Novel.PDB", titled, false), "Novel.PDB.txt");
    EXPECT_EQ(RetrieveOutputName("/data/Novel.PDB", titled, true), "My Book.txt");
    EXPECT_EQ(RetrieveOutputName("x.pdb", makeDatabase("   ", "TEXtREAd", {}), true), ".txt");
    EXPECT_EQ(RetrieveOutputName("x.pdb", makeDatabase("../../etc/passwd", "TEXtREAd", {}), true),
              ".._.._etc_passwd.txt");
    // Only 31 bytes of the name field count.
    EXPECT_EQ(DocTitle(makeDatabase(std::string(32, 'A'), "TEXtREAd", {})), std::string(31, 'A'));
}

TEST(Retrieve, BatchConvertsEachBookAndAsksAtTheEnd) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("alpha\n", "Alpha", {true, true, 0}));
    const std::string notDoc = dir.write("b.pdb", makeDatabase("B", "FileZerk", {"x"}));
    const std::string c = dir.write("c.pdb", BuildDocDatabase("gamma\rx", "Gamma", {false, true, 0}));
    RetrieveOptions options;
    options.TxtDoc = dir.path() + "out/ignored";
    options.aad = true;
    std::filesystem::create_directories(dir.path() + "out");
    RecordingHost host;
    host.answer = true;
    const BatchResult result = BtnC4Click({a, notDoc, c}, options, host);
    EXPECT_TRUE(result.clearList);
    EXPECT_EQ(host.progress, (std::vector<int>{0, 333, 666, 999, 0}));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].id, MsgNotDoc);
    EXPECT_EQ(host.messages[0].value1, "b.pdb");
    EXPECT_EQ(host.messages[1].id, MsgBatchComplete);
    EXPECT_EQ(host.messages[1].value1, "3");
    EXPECT_EQ(host.written, (std::vector<std::string>{dir.path() + "out/a.pdb.txt", dir.path() + "out/c.pdb.txt"}));
    EXPECT_EQ(readAll(dir.path() + "out/a.pdb.txt"), "alpha\r\n");
    EXPECT_EQ(readAll(dir.path() + "out/c.pdb.txt"), "gamma\r\nx");
    EXPECT_FALSE(exists(dir.path() + "out/b.pdb.txt"));
}

TEST(Retrieve, EmptyListStillAsks) {
    RecordingHost host;
    BtnC4Click({}, RetrieveOptions{}, host);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].value1, "0");
}

TEST(Retrieve, SameTitleTwiceTheSecondReplacesTheFirst) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("first", "Same", {true, true, 0}));
    const std::string b = dir.write("b.pdb", BuildDocDatabase("second", "Same", {true, true, 0}));
    RetrieveOptions options;
    options.TxtDoc = dir.path();
    options.udt = true;
    RecordingHost host;
    BtnC4Click({a, b}, options, host);
    EXPECT_EQ(readAll(dir.path() + "Same.txt"), "second");
}

TEST(Retrieve, AnOutputNeverReplacesAnInput) {
    // "book" (an e-book without extension) would be written as "book.txt", itself an e-book of the list.
    TempDir dir;
    const Bytes second = BuildDocDatabase("two", "Two", {true, true, 0});
    const std::string a = dir.write("book", BuildDocDatabase("one", "One", {true, true, 0}));
    const std::string b = dir.write("book.txt", second);
    RetrieveOptions options;
    options.TxtDoc = dir.path();
    std::vector<std::string> failures;
    options.onEntryFailed = [&](const std::string& text) { failures.push_back(text); };
    RecordingHost host;
    BtnC4Click({a, b}, options, host);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(dir.path() + "book.txt"), std::string::npos) << failures[0];
    EXPECT_EQ(readAll(b), second);
    EXPECT_EQ(readAll(dir.path() + "book.txt.txt"), "two");

    // Without a handler the error ends the batch, as in the window.
    EXPECT_THROW(BtnC4Click({a, b}, retrieveTo(dir.path()), host), Error);
}

TEST(Retrieve, MissingFileEndsTheWindowsBatchButNotTheCommandLines) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("one", "One", {true, true, 0}));
    RecordingHost host;
    EXPECT_THROW(BtnC4Click({dir.file("gone.pdb"), a}, retrieveTo(dir.path()), host), Error);
    EXPECT_FALSE(exists(dir.file("a.pdb.txt")));

    RetrieveOptions options = retrieveTo(dir.path());
    int failures = 0;
    options.onEntryFailed = [&](const std::string&) { ++failures; };
    BtnC4Click({dir.file("gone.pdb"), a}, options, host);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(readAll(dir.file("a.pdb.txt")), "one");
}

namespace {

// txt2pdbdoc makes the e-book (-b: bytes unchanged; -c: not compressed); our text must be its input.
void checkAgainstTxt2pdbdoc(const std::string& text, bool compress) {
    TempDir dir;
    const std::string src = dir.write("in.txt", text);
    const std::string pdb = dir.file("in.pdb");
    const std::string cmd =
        "txt2pdbdoc -b " + std::string(compress ? "" : "-c ") + "Book '" + src + "' '" + pdb + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    RecordingHost host;
    RetrieveOptions options = retrieveTo(dir.path());
    const std::string out = DOC2TXT(pdb, dir.path(), options, host);
    EXPECT_TRUE(readAll(out) == text) << "compress " << compress;
}

} // namespace

TEST(Retrieve, BooksMadeByTxt2pdbdoc) {
    if (std::system("command -v txt2pdbdoc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    const std::string corpus = corpusFile("war_and_peace.txt");
    // A slice of the corpus: txt2pdbdoc compresses at a few MB/s.
    const std::string text = corpus.empty() ? randomBytes(300000, 5) : readAll(corpus).substr(0, 600000);
    for (const bool compress : {true, false}) {
        checkAgainstTxt2pdbdoc(text, compress);
        checkAgainstTxt2pdbdoc(std::string(8192, 'x'), compress);
    }
}

TEST(Retrieve, ChineseConversionThenLineEnds) {
    TempDir dir;
    // BIG5 "高" (B0 AA) is GB2312 B8 DF; the line end is completed on the converted text.
    const std::string book = dir.write("big5.pdb", BuildDocDatabase("\xB0\xAA\n\xB0\xAA", "Big5", {true, true, 0}));
    RetrieveOptions options = retrieveTo(dir.path());
    options.C4C2 = true;
    options.aad = true;
    RecordingHost host;
    EXPECT_EQ(toHex(readAll(DOC2TXT(book, dir.path(), options, host))), toHex("\xB8\xDF\r\n\xB8\xDF"));
    options.C4C2R1 = false; // GB2312 => BIG5 takes it back
    const std::string gb = dir.write("gb.pdb", BuildDocDatabase("\xB8\xDF", "Gb", {false, true, 0}));
    EXPECT_EQ(toHex(readAll(DOC2TXT(gb, dir.path(), options, host))), toHex("\xB0\xAA"));
}
