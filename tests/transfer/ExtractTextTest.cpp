#include "transfer/ExtractText.h"

#include "books/PlainBook.h"
#include "core/DocLayout.h"
#include "support/TestSupport.h"
#include "transfer/TransferSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

ExtractRequest extractTo(const std::string& folder, std::vector<std::string> sources,
                         const TaskSetup& setup = windowSetup()) {
    ExtractRequest r;
    r.sources = std::move(sources);
    r.options.saveTo = folder;
    r.setup = setup;
    return r;
}

// The one e-book's text file, written as the task does it.
std::string extractOne(const std::string& book, const std::string& folder, const ExtractOptions& options) {
    ExtractRequest r{{book}, options, windowSetup()};
    r.options.saveTo = folder;
    RecordingHost host;
    const TaskReport report = extractText(r, host);
    EXPECT_EQ(report.outputs().size(), 1u) << (report.failure() ? report.failure()->message : "");
    return report.outputs().empty() ? std::string() : report.outputs()[0];
}

} // namespace

TEST(ExtractText, CompleteLineEnds) {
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
        EXPECT_EQ(toHex(completeLineEnds(in)), toHex(out)) << toHex(in);
}

TEST(ExtractText, SafeFileNames) {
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
        EXPECT_EQ(safeFileName(in), out) << in;
}

TEST(ExtractText, TargetDirectoryIsTheTextUpToItsLastSeparator) {
    EXPECT_EQ(extractFolder("/books/"), "/books/");
    EXPECT_EQ(extractFolder("/books"), "/");
    EXPECT_EQ(extractFolder("books"), "");
    EXPECT_EQ(extractFolder(""), "");
}

TEST(ExtractText, TextOfHandMadeBooks) {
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
        EXPECT_EQ(toHex(docText(c.db)), toHex(c.text));
    }
    // Files cut short anywhere never make the reader step outside them.
    const Bytes full = makeDatabase("T", "TEXtREAd", {docRecord0(2), "abc"});
    for (std::size_t n = 0; n <= full.size(); ++n)
        (void)docText(std::string_view(full).substr(0, n));
}

TEST(ExtractText, BuiltBooksComeBackWhole) {
    std::string text = randomBytes(3 * 4096, 7); // every byte value, a length that ends in an empty record
    text += "Line one\r\nLine two\n";
    text.resize(3 * 4096);
    for (const bool compress : {true, false}) {
        const Bytes db = BuildDocDatabase(text, "Random", {compress, true, 0});
        EXPECT_EQ(docText(db), text) << compress;
    }
}

TEST(ExtractText, TitlesAndOutputNames) {
    const Bytes titled = makeDatabase("  My Book \x01  ", "TEXtREAd", {docRecord0(1)});
    EXPECT_EQ(docTitle(titled), "My Book");
    EXPECT_EQ(extractedFileName("/data/Novel.PDB", titled, false, "CP1252"), "Novel.PDB.txt");
    EXPECT_EQ(extractedFileName("/data/Novel.PDB", titled, true, "CP1252"), "My Book.txt");
    EXPECT_EQ(extractedFileName("x.pdb", makeDatabase("   ", "TEXtREAd", {}), true, "CP1252"), ".txt");
    EXPECT_EQ(extractedFileName("x.pdb", makeDatabase("../../etc/passwd", "TEXtREAd", {}), true, "CP1252"),
              ".._.._etc_passwd.txt");
    // Only 31 bytes of the name field count.
    EXPECT_EQ(docTitle(makeDatabase(std::string(32, 'A'), "TEXtREAd", {})), std::string(31, 'A'));
}

TEST(ExtractText, BatchConvertsEachBookAndAsksAtTheEnd) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("alpha\n", "Alpha", {true, true, 0}));
    const std::string notDoc = dir.write("b.pdb", makeDatabase("B", "FileZerk", {"x"}));
    const std::string c = dir.write("c.pdb", BuildDocDatabase("gamma\rx", "Gamma", {false, true, 0}));
    ExtractRequest request = extractTo(dir.path() + "out/ignored", {a, notDoc, c});
    request.options.completeLineEnds = true;
    std::filesystem::create_directories(dir.path() + "out");
    RecordingHost host;
    const TaskReport report = extractText(request, host);
    EXPECT_EQ(host.progress, (std::vector<int>{0, 333, 666, 999}));
    // The e-book of another kind is passed over with its prompt, shown as it happens.
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[1].outcome, EntryOutcome::Skipped);
    EXPECT_EQ(report.entries[1].reason, SkipReason::WrongKind);
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0].id, MsgNotDoc);
    EXPECT_EQ(host.prompts[0].value1, "b.pdb");
    ASSERT_TRUE(report.closing);
    EXPECT_EQ(report.closing->id, MsgBatchComplete);
    EXPECT_EQ(report.closing->kind, PromptKind::Question);
    EXPECT_EQ(report.closing->value1, "3");
    EXPECT_EQ(host.written, (std::vector<std::string>{dir.path() + "out/a.pdb.txt", dir.path() + "out/c.pdb.txt"}));
    EXPECT_EQ(report.outputs(), host.written);
    EXPECT_EQ(readAll(dir.path() + "out/a.pdb.txt"), "alpha\r\n");
    EXPECT_EQ(readAll(dir.path() + "out/c.pdb.txt"), "gamma\r\nx");
    EXPECT_FALSE(exists(dir.path() + "out/b.pdb.txt"));
}

TEST(ExtractText, EmptyListStillAsks) {
    RecordingHost host;
    const TaskReport report = extractText(ExtractRequest{}, host);
    ASSERT_TRUE(report.closing);
    EXPECT_EQ(report.closing->value1, "0");
    EXPECT_TRUE(report.entries.empty());
}

TEST(ExtractText, SameTitleTwiceTheSecondIsAskedFirst) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("first", "Same", {true, true, 0}));
    const std::string b = dir.write("b.pdb", BuildDocDatabase("second", "Same", {true, true, 0}));
    ExtractRequest request = extractTo(dir.path(), {a, b});
    request.options.titleAsFileName = true;
    RecordingHost host;
    const TaskReport kept = extractText(request, host);
    EXPECT_EQ(host.replaceQuestions, std::vector<std::string>{dir.path() + "Same.txt"});
    EXPECT_EQ(readAll(dir.path() + "Same.txt"), "first");
    ASSERT_EQ(kept.entries.size(), 2u);
    EXPECT_EQ(kept.entries[1].reason, SkipReason::Kept);
    EXPECT_NE(kept.entries[1].message.find(dir.path() + "Same.txt"), std::string::npos) << kept.entries[1].message;
    host.confirmsReplace = true;
    extractText(request, host);
    EXPECT_EQ(readAll(dir.path() + "Same.txt"), "second");
}

TEST(ExtractText, AnOutputNeverReplacesAnInput) {
    // "book" (an e-book without extension) would be written as "book.txt", itself an e-book of the list.
    TempDir dir;
    const Bytes second = BuildDocDatabase("two", "Two", {true, true, 0});
    const std::string a = dir.write("book", BuildDocDatabase("one", "One", {true, true, 0}));
    const std::string b = dir.write("book.txt", second);
    RecordingHost host;
    const TaskReport report = extractText(extractTo(dir.path(), {a, b}, commandLineSetup()), host);
    const std::vector<std::string> failures = problems(report);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(dir.path() + "book.txt"), std::string::npos) << failures[0];
    EXPECT_EQ(readAll(b), second);
    EXPECT_EQ(readAll(dir.path() + "book.txt.txt"), "two");

    // The window's way: the error ends the batch, and no closing question follows.
    const TaskReport stopped = extractText(extractTo(dir.path(), {a, b}), host);
    EXPECT_TRUE(stopped.stopped);
    ASSERT_TRUE(stopped.failure());
    EXPECT_NE(stopped.failure()->message.find(dir.path() + "book.txt"), std::string::npos);
    EXPECT_EQ(stopped.entries.size(), 1u);
    EXPECT_FALSE(stopped.closing);
}

TEST(ExtractText, MissingFileEndsTheWindowsBatchButNotTheCommandLines) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("one", "One", {true, true, 0}));
    RecordingHost host;
    const TaskReport window = extractText(extractTo(dir.path(), {dir.file("gone.pdb"), a}), host);
    EXPECT_TRUE(window.stopped);
    ASSERT_TRUE(window.failure());
    EXPECT_NE(window.failure()->message.find(dir.file("gone.pdb")), std::string::npos) << window.failure()->message;
    EXPECT_FALSE(exists(dir.file("a.pdb.txt")));

    const TaskReport cli = extractText(extractTo(dir.path(), {dir.file("gone.pdb"), a}, commandLineSetup()), host);
    EXPECT_FALSE(cli.stopped);
    EXPECT_EQ(problems(cli).size(), 1u);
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
    const std::string out = extractOne(pdb, dir.path(), ExtractOptions{});
    EXPECT_TRUE(readAll(out) == text) << "compress " << compress;
}

} // namespace

TEST(ExtractText, BooksMadeByTxt2pdbdoc) {
    if (std::system("command -v txt2pdbdoc >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "txt2pdbdoc is not installed";
    const std::string& text = proseText();
    for (const bool compress : {true, false}) {
        checkAgainstTxt2pdbdoc(text, compress);
        checkAgainstTxt2pdbdoc(std::string(8192, 'x'), compress);
    }
}

TEST(ExtractText, ChineseConversionThenLineEnds) {
    TempDir dir;
    // BIG5 "高" (B0 AA) is GB2312 B8 DF; the line end is completed on the converted text.
    const std::string book = dir.write("big5.pdb", BuildDocDatabase("\xB0\xAA\n\xB0\xAA", "Big5", {true, true, 0}));
    ExtractOptions options;
    options.convertChinese = true;
    options.chineseDirection = ChineseConversion::Big5ToGb;
    options.completeLineEnds = true;
    EXPECT_EQ(toHex(readAll(extractOne(book, dir.path(), options))), toHex("\xB8\xDF\r\n\xB8\xDF"));
    options.chineseDirection = ChineseConversion::GbToBig5; // takes it back
    const std::string gb = dir.write("gb.pdb", BuildDocDatabase("\xB8\xDF", "Gb", {false, true, 0}));
    EXPECT_EQ(toHex(readAll(extractOne(gb, dir.path(), options))), toHex("\xB0\xAA"));
}
