// folidex-cli ebook, run in-process: every option reaches the conversion, one line per database,
// errors name the file and give a non-zero status.
#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace folidex::cli {
namespace {

using test::hexBytes;
using test::readAll;
using test::TempDir;

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), {"folidex-cli", "ebook"});
    std::istringstream in(input);
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    const int status = runCli(args, streams);
    return {status, out.str(), err.str()};
}

struct Book {
    DatabaseHeader header;
    DocHeader doc;
    std::string text;
};

Book readBook(const std::string& path) {
    const std::string data = readAll(path);
    const PalmDatabaseView view(data);
    Book b{view.header(), *parseDocHeader(view.record(0)), {}};
    b.text = b.doc.compression == 2 ? DecodeDocBook(data) : data.substr(view.entry(1).offset);
    return b;
}

TEST(EbookCommand, EveryConversionOption) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        std::string source;
        std::string text;
        std::string title;
    };
    const std::vector<Case> cases = {
        {{}, "a.txt", "Title line\r\n\r\n  body  &amp; more\tx\r\n", "Title line\n  body  & more\tx\n", "Titleline"},
        {{"--breaks", "none", "--keep-single-breaks"}, "a.txt", "a\r\n\r\nb", "a\r\n\r\nb", "a"},
        {{"--breaks", "both"}, "a.txt", "a\r\nb", "ab", "ab"},
        {{"--breaks", "LF"}, "a.txt", "a\r\nb", "a\rb", "a"},
        {{"--translate", "lf-to-cr"}, "a.txt", "a\r\nb", "a\rb", "a"},
        {{"--breaks", "none", "--translate", "cr-to-lf", "--keep-single-breaks"}, "a.txt", "a\r\nb", "a\n\nb", "a"},
        {{"--tabs", "breaks", "--tab-breaks", "3"}, "a.txt", "a\tb", "a\n\n\nb", "a"},
        {{"--tabs", "spaces", "--tab-spaces", "2"}, "a.txt", "a\tb", "a  b", "ab"},
        {{"--trim", "both"}, "a.txt", "  a  \r\n  b", "a\nb", "a"},
        {{"--trim", "left"}, "a.txt", "  a  \r\n  b", "a  \nb", "a"},
        {{"--trim", "right"}, "a.txt", "  a  \r\n  b", "  a\n  b", "a"},
        {{"--remove-spaces"}, "a.txt", "a b c", "abc", "abc"},
        {{"--keep-entities"}, "a.txt", "x &amp; y", "x &amp; y", "x&amp;y"},
        {{}, "p.html", "<b>bold</b> &lt;", "bold <", "bold<"},
        {{"--keep-tags"}, "p.htm", "<b>bold</b>", "<b>bold</b>", "<b>bold</b>"},
        {{"--no-auto-title"}, "name.txt", "Text", "Text", "name"},
        {{"--chinese", "big5-to-gb"},
         "c.txt",
         hexBytes("A4 A4 A4 E5"),
         hexBytes("D6 D0 CE C4"),
         hexBytes("D6 D0 CE C4")},
        {{"--chinese", "gb-to-big5"},
         "c.txt",
         hexBytes("D6 D0 CE C4"),
         hexBytes("A4 A4 A4 E5"),
         hexBytes("A4 A4 A4 E5")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string src = dir.write(c.file, c.source);
        std::vector<std::string> args = c.args;
        args.push_back(src);
        const CliRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = r.out.substr(0, r.out.size() - 1);
        EXPECT_EQ(r.out.back(), '\n');
        const Book b = readBook(out);
        EXPECT_EQ(b.text, c.text) << c.args.size();
        EXPECT_EQ(b.header.title(), c.title) << c.text;
    }
}

TEST(EbookCommand, FlagsForLayoutAndDeletion) {
    TempDir dir;
    const std::string src = dir.write("f.txt", "text");
    CliRun r = run({"--no-compress", "--no-backup", "--delete-original", src});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("f_txt.PDB") + "\n");
    const Book b = readBook(dir.file("f_txt.PDB"));
    EXPECT_EQ(b.doc.compression, 1);
    EXPECT_EQ(b.header.attributes, 0);
    EXPECT_FALSE(test::exists(src));

    dir.write("g.txt", "text");
    r = run({dir.file("g.txt")});
    const Book d = readBook(dir.file("g_txt.PDB"));
    EXPECT_EQ(d.doc.compression, 2);
    EXPECT_EQ(d.header.attributes, 8);
    EXPECT_NE(d.header.creationDate, 0);
}

// --compression picks the records' encoder; the text comes back the same either way.
TEST(EbookCommand, CompressionChoosesTheEncoder) {
    TempDir dir;
    const std::string src = dir.write("n.txt", test::proseText().substr(0, 9000));
    for (const auto& [word, encode] :
         {std::pair{"standard", static_cast<Bytes (*)(std::string_view)>(EncodeDocRecord)},
          std::pair{"BEST", static_cast<Bytes (*)(std::string_view)>(EncodeDocRecordSmallest)}}) {
        SCOPED_TRACE(word);
        const CliRun r = run({"--compression", word, "--force", src});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string data = readAll(dir.file("n_txt.PDB"));
        const Book b = readBook(dir.file("n_txt.PDB"));
        const PalmDatabaseView view(data);
        ASSERT_EQ(view.recordCount(), 4u);
        for (std::size_t k = 1; k < 4; ++k)
            EXPECT_EQ(view.record(k), encode(std::string_view(b.text).substr(4096 * (k - 1), 4096))) << k;
    }
    EXPECT_EQ(run({"--compression", "smaller", src}).status, kExitUsage);
}

// --format makes the other kinds of book; --device is a Plucker book's handheld.
TEST(EbookCommand, FormatAndDeviceChooseTheKindOfBook) {
    TempDir dir;
    const std::string src = dir.write("n.txt", test::proseText().substr(0, 9000));
    for (const auto& [args, kind] :
         {std::pair{std::vector<std::string>{}, "TEXtREAd"},
          std::pair{std::vector<std::string>{"--format", "ztxt"}, "zTXTGPlm"},
          std::pair{std::vector<std::string>{"--format", "plucker", "--device", "hires"}, "DataPlkr"}}) {
        std::vector<std::string> line = args;
        line.insert(line.end(), {"--force", src});
        const CliRun r = run(line);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readAll(dir.file("n_txt.PDB")).substr(60, 8), kind);
    }
    EXPECT_EQ(run({"--format", "mobi", src}).status, kExitUsage);
    EXPECT_EQ(run({"--format", "plucker", "--device", "vga", src}).status, kExitUsage);
}

TEST(EbookCommand, FilesAndDirectoriesOneLineEach) {
    TempDir dir;
    dir.write("Dir/one.txt", "One");
    dir.write("Dir/two.htm", "<i>Two</i>");
    const std::string a = dir.write("a.txt", "A");
    const CliRun r = run({a, dir.file("Dir")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, dir.file("a_txt.PDB") + "\n" + dir.file("Dir/Dir1_htm.PDB") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readBook(dir.file("Dir/Dir1_htm.PDB")).text, "OneTwo");
    EXPECT_FALSE(test::exists(dir.file("Dir/Dir1.htm")));
}

TEST(EbookCommand, OutDirNumbersInsteadOfReplacing) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "A");
    dir.write("out/keep", "");
    EXPECT_EQ(run({"--out-dir", dir.file("out"), a}).out, dir.file("out/a_txt.PDB") + "\n");
    EXPECT_EQ(run({"--out-dir", dir.file("out"), a}).out, dir.file("out/a_txt1.PDB") + "\n");
    const CliRun missing = run({"--out-dir", dir.file("nowhere"), a});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("nowhere"), std::string::npos);
}

TEST(EbookCommand, QuickConvertReadsStandardInput) {
    TempDir dir;

    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const CliRun r = run({"--quick", "--title", " Shopping list "}, "milk\r\n\r\neggs\r\n");
    const CliRun u = run({"--quick"}, "");
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Shopping list_.PDB\n");
    const Book b = readBook(dir.file("Shopping list_.PDB"));
    EXPECT_EQ(b.text, "milk\neggs\n");
    EXPECT_EQ(b.header.title(), "Shopping list");
    EXPECT_EQ(u.out, "Untitled_.PDB\n");
    EXPECT_EQ(readBook(dir.file("Untitled_.PDB")).header.title(), "Untitled");
}

TEST(EbookCommand, InstallQueuesForAPalmDesktopUser) {
    TempDir dir;
    const test::ScopedEnv useIt("FOLIDEX_REGISTRY", dir.file("registry.reg"));
    dir.write("Palm/users.dat", std::string(1, '\x02') + std::string(12, '\0') +
                                    test::palmUserEntry(3, "Alice", "AliceF") + "\x01\x80" +
                                    test::palmUserEntry(7, "Bob", "BobF"));
    dir.write("Palm/BobF/keep", "");
    dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\n"
                              "\"Path\"=\"" +
                                  dir.path() +
                                  "Palm\"\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\HotSync Manager]\n");
    const std::string src = dir.write("book.txt", "Queued book");
    for (const std::string user : {"Bob", "1"}) {
        const CliRun r = run({"--install", user, src});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readBook(dir.file("Palm/BobF/Install/book_txt.PDB")).text, "Queued book");
        EXPECT_FALSE(test::exists(dir.file("book_txt.PDB")));
    }
    EXPECT_NE(readAll(dir.file("registry.reg")).find("\"Install7\"=dword:00000001"), std::string::npos);

    const CliRun nobody = run({"--install", "Carol", src});
    EXPECT_NE(nobody.status, 0);
    EXPECT_NE(nobody.err.find("Carol"), std::string::npos) << nobody.err;
}

// The install flag is written through the registry file; when that write fails (here on a full disk)
// every command that queues says why, naming the registry file.
TEST(EbookCommand, AnInstallFlagThatCannotBeWrittenSaysWhy) {
    TempDir dir;
    const std::string registryDir = dir.path() + "registry/";
    std::filesystem::create_directories(registryDir);
    const std::string registry = registryDir + "registry.reg";
    const test::ScopedEnv useIt("FOLIDEX_REGISTRY", registry);
    dir.write("Palm/users.dat", std::string(1, '\x01') + std::string(12, '\0') + test::palmUserEntry(7, "Bob", "BobF"));
    dir.write("Palm/BobF/keep", "");
    const std::string src = dir.write("book.txt", "Queued book");
    for (const char* command : {"ebook", "store"}) {
        SCOPED_TRACE(command);
        const std::string report = test::inChild([&]() -> std::string {
            const std::string reason = test::fillableDiskAt(registryDir, 64 * 1024);
            if (reason.empty())
                return "skip";
            // Big enough that the file and its rewritten copy do not both fit.
            test::writeAll(registry,
                           "Windows Registry Editor Version 5.00\n\n; " + std::string(40000, '-') +
                               "\n\n[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\n"
                               "\"Path\"=\"" +
                               dir.path() +
                               "Palm\"\n\n"
                               "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\HotSync Manager]\n");
            // What is staged for the queue, and stays when queueing fails, stays in the test's folder.
            ::setenv("TMPDIR", dir.path().c_str(), 1);
            if (::chdir(dir.path().c_str()) != 0)
                return "no chdir";
            std::istringstream in;
            std::ostringstream out, err;
            CliStreams streams{in, out, err, false};
            const int status = runCli({"folidex-cli", command, "--install", "Bob", src}, streams);
            const std::string says = err.str();
            if (status == 0)
                return "no failure";
            for (const std::string& part :
                 std::vector<std::string>{"Cannot queue", "\"Install7\"", "\"" + registry + "\"", reason})
                if (says.find(part) == std::string::npos)
                    return "the error does not say " + part + ": " + says;
            return "";
        });
        if (report == "skip")
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        EXPECT_EQ(report, "");
    }
}

TEST(EbookCommand, InstallQueuesForAUserOfPalmDesktopUnderWine) {
    TempDir dir;
    const test::ScopedEnv noSettings("FOLIDEX_REGISTRY", dir.file("registry.reg"));
    const std::string prefix = dir.file("wine");
    const test::ScopedEnv wine("WINEPREFIX", prefix);
    const std::string keys = "Software\\\\Palm Computing\\\\Pilot Desktop\\\\";
    test::makeWinePrefix(prefix, "[" + keys + "Core] 1700000000\n\"Path\"=\"C:\\\\Palm\"\n\n[" + keys +
                                     "HotSync Manager] 1700000000\n#time=1da0\n");
    dir.write("wine/drive_c/Palm/users.dat",
              std::string(1, '\x01') + std::string(12, '\0') + test::palmUserEntry(7, "Bob", "BobF"));
    dir.write("wine/drive_c/Palm/BobF/keep", "");
    const std::string src = dir.write("book.txt", "Queued book");

    {
        test::FakeWineServer running(prefix);
        const CliRun r = run({"--install", "Bob", src});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Wine is running on the prefix " + prefix), std::string::npos) << r.err;
    }
    const CliRun r = run({"--install", "Bob", src});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBook(prefix + "/dosdevices/c:/Palm/BobF/Install/book_txt.PDB").text, "Queued book");
    EXPECT_NE(
        readAll(prefix + "/user.reg").find("HotSync Manager] 1700000000\n#time=1da0\n\"Install7\"=dword:00000001\n"),
        std::string::npos);
}

TEST(EbookCommand, ErrorsNameTheFileAndFail) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "A");
    struct Case {
        std::vector<std::string> args;
        std::string says;
        int status; // 1 an entry failed, 2 a usage error
    };
    const std::vector<Case> cases = {
        {{dir.file("missing.txt")}, dir.file("missing.txt"), 1},
        {{"--install", "Alice", a}, "no Palm Desktop users", 1},
        {{"--quick", a}, "takes no PATH", 2},
        {{}, "no PATH", 2},
        {{"--title", "T", a}, "--quick", 2},
        {{"--tab-breaks", "11", a}, "--tab-breaks", 2},
        {{"--tab-spaces", "1", a}, "--tab-spaces", 2},
        {{"--trim", "middle", a}, "--trim", 2},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(test::exists(dir.file("a_txt.PDB")));

    // A database that cannot be written: a folder is in its place.
    dir.write("b_txt.PDB/x", "");
    const CliRun r = run({dir.write("b.txt", "B")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("b_txt.PDB")), std::string::npos) << r.err;
}

TEST(EbookCommand, MissingSourceFailsAloneAndTheOthersAreConverted) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "A");
    const CliRun r = run({dir.file("gone.txt"), a});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(dir.file("gone.txt")), std::string::npos) << r.err;
    EXPECT_EQ(r.out, dir.file("a_txt.PDB") + "\n");
}

} // namespace
} // namespace folidex::cli
