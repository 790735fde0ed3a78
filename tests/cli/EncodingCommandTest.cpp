// Text encodings through folidex-cli: sources in UTF-8, UTF-16 and code pages made into e-books under
// several locales and --codepage choices, each read back with extract --encoding utf-8 and with
// txt2pdbdoc -d (which gives the bytes as stored); titles from the desktop and the names made of them.
#include "cli/Cli.h"
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "support/CliRun.h"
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

using test::readAll;
using test::ScopedEnv;
using test::TempDir;
using test::toHex;

constexpr const char* kTxt2pdbdoc = "/usr/bin/txt2pdbdoc";

// The locale as the environment gives it, nothing else choosing the code page.
struct Locale {
    explicit Locale(const char* lang) : all("LC_ALL", nullptr), ctype("LC_CTYPE", nullptr), language("LANG", lang) {}
    ScopedEnv chosen{"FOLIDEX_CODEPAGE", nullptr};
    ScopedEnv all;
    ScopedEnv ctype;
    ScopedEnv language;
};

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

struct Case {
    const char* name;
    const char* locale;
    std::string source;                 // the file's bytes
    std::vector<std::string> ebookArgs; // besides the file
    std::string stored;                 // the e-book's text bytes
    std::vector<std::string> backArgs;  // extract's, besides --encoding utf-8
    std::string readBack;               // UTF-8
    std::size_t withoutForm;            // counted on standard error
};

TEST(EncodingCommands, SourcesConvertedToTheDeviceCodePageAndReadBack) {
    const std::string western = "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 dash\xE2\x80\xA6 na\xC3\xAFve";
    const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80";
    const std::string greek = "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1";
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    const Case cases[] = {
        {"western accents, quotes and dashes",
         "de_DE.UTF-8",
         western,
         {},
         "Caf\xE9 \x93quoted\x94 \x97 dash\x85 na\xEFve",
         {},
         western,
         0},
        {"Cyrillic under ru_RU",
         "ru_RU.UTF-8",
         cyrillic,
         {},
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0",
         {},
         cyrillic,
         0},
        {"Greek with --codepage",
         "en_US.UTF-8",
         greek,
         {"--codepage", "CP1253"},
         "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1",
         {"--codepage", "CP1253"},
         greek,
         0},
        {"Chinese under zh_CN", "zh_CN.UTF-8", chinese, {}, "\xD6\xD0\xCE\xC4", {}, chinese, 0},
        {"Chinese, then GB2312 to BIG5",
         "zh_CN.UTF-8",
         chinese,
         {"--chinese", "gb-to-big5"},
         "\xA4\xA4\xA4\xE5",
         {"--chinese", "big5-to-gb"},
         chinese,
         0},
        {"UTF-16LE with its mark",
         "C",
         std::string("\xFF\xFEN\0a\0\xEF\0v\0e\0 \0\xAC\x20", 16),
         {},
         "Na\xEFve \x80",
         {},
         "Na\xC3\xAFve \xE2\x82\xAC",
         0},
        {"windows-1252 kept as it is",
         "de_DE.UTF-8",
         "Caf\xE9 \x93x\x94",
         {},
         "Caf\xE9 \x93x\x94",
         {},
         "Caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D",
         0},
        {"--source-encoding keep: UTF-8 in the book, read back as UTF-8",
         "de_DE.UTF-8",
         "Caf\xC3\xA9",
         {"--source-encoding", "keep"},
         "Caf\xC3\xA9",
         {},
         "Caf\xC3\xA9",
         0},
        {"the same book read in the code page named",
         "de_DE.UTF-8",
         "Caf\xC3\xA9",
         {"--source-encoding", "keep"},
         "Caf\xC3\xA9",
         {"--codepage", "CP1252"},
         "Caf\xC3\x83\xC2\xA9",
         0},
        {"--source-encoding NAME",
         "ru_RU.UTF-8",
         "\xF0\xD2\xC9\xD7\xC5\xD4",
         {"--source-encoding", "KOI8-R"},
         "\xCF\xF0\xE8\xE2\xE5\xF2",
         {},
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
         0},
        {"closest forms, then ?",
         "ru_RU.UTF-8",
         "\xD0\xA3\xD1\x80\xD0\xB0 \xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87",
         {},
         "\xD3\xF0\xE0 e ??",
         {},
         "\xD0\xA3\xD1\x80\xD0\xB0 e ??",
         2},
        {"UTF-8 as the device code page",
         "de_DE.UTF-8",
         western,
         {"--codepage", "UTF-8"},
         western,
         {"--codepage", "UTF-8"},
         western,
         0},
    };
    const bool withPeer = fileExists(kTxt2pdbdoc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Locale locale(c.locale);
        TempDir dir;
        const std::string source = dir.write("in/source.txt", c.source);
        std::vector<std::string> args{"ebook", "--out-dir", dir.path()};
        args.insert(args.end(), c.ebookArgs.begin(), c.ebookArgs.end());
        args.push_back(source);
        const CliRun made = run(args);
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string book = firstLine(made.out);
        if (c.withoutForm == 0)
            EXPECT_EQ(made.err, "");
        else
            EXPECT_NE(
                made.err.find("\"" + source + "\": " + std::to_string(c.withoutForm) + " characters have no form"),
                std::string::npos)
                << made.err;

        std::vector<std::string> back{"extract", "--encoding", "utf-8", "--out-dir", dir.path() + "back"};
        std::filesystem::create_directory(dir.path() + "back");
        back.insert(back.end(), c.backArgs.begin(), c.backArgs.end());
        back.push_back(book);
        const CliRun extracted = run(back);
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_EQ(readAll(firstLine(extracted.out)), c.readBack);
        // Stored bytes, as extract gives them by default.
        const CliRun device = run({"extract", "--out-dir", dir.path(), book});
        ASSERT_EQ(device.status, 0) << device.err;
        EXPECT_EQ(toHex(readAll(firstLine(device.out))), toHex(c.stored));

        if (withPeer) {
            const std::string decoded = dir.file("peer.txt");
            // It exits with 5 after writing the whole text when the last record is empty.
            const std::string command = std::string(kTxt2pdbdoc) + " -d '" + book + "' '" + decoded + "' 2>/dev/null";
            (void)std::system(command.c_str());
            EXPECT_EQ(toHex(readAll(decoded)), toHex(c.stored));
        }
    }
    if (!withPeer)
        GTEST_SKIP() << "txt2pdbdoc is not installed: read back with folidex-cli alone";
}

TEST(EncodingCommands, TitlesFromTheDesktopAndNamesMadeOfThem) {
    const Locale locale("de_DE.UTF-8");
    TempDir dir;
    const std::string cafe = dir.write("Caf\xC3\xA9.txt", "some text");
    CliRun r = run({"ebook", "--no-auto-title", cafe});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(firstLine(r.out), dir.file("Caf\xC3\xA9_txt.PDB"));
    const std::string book = firstLine(r.out);
    EXPECT_EQ(toHex(PalmDatabaseView(readAll(book)).header().title()), toHex("Caf\xE9"));
    r = run({"info", book});
    EXPECT_NE(r.out.find("Title:             Caf\xC3\xA9\n"), std::string::npos) << r.out;
    r = run({"dump", book});
    EXPECT_NE(r.out.find("\"Caf\xC3\xA9\""), std::string::npos) << r.out;
    // The title as the text file's name: valid UTF-8 again.
    std::filesystem::create_directory(dir.path() + "named");
    r = run({"extract", "--use-title", "--out-dir", dir.path() + "named", book});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(firstLine(r.out), dir.path() + "named/Caf\xC3\xA9.txt");

    // A title given on the command line is counted in the code page's bytes.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const CliRun quick = run({"ebook", "--quick", "--title", "R\xC3\xA9sum\xC3\xA9"}, "text");
    const CliRun utf8 = run({"ebook", "--quick", "--codepage", "UTF-8", "--title",
                             std::string(20, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
                            "text");
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_EQ(quick.status, 0) << quick.err;
    EXPECT_EQ(firstLine(quick.out), "R\xC3\xA9sum\xC3\xA9_.PDB");
    EXPECT_EQ(toHex(PalmDatabaseView(readAll(dir.file("R\xC3\xA9sum\xC3\xA9_.PDB"))).header().title()),
              toHex("R\xE9sum\xE9"));
    // UTF-8 on the handheld: 30 bytes are cut to 28, never inside a character.
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(PalmDatabaseView(readAll(dir.path() + firstLine(utf8.out))).header().title(),
              std::string(20, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");

    // A Latin-1 file name (not UTF-8) is kept as its bytes: found, and its title taken as they are.
    const std::string latin = dir.write("Na\xEF"
                                        "ve.txt",
                                        "x");
    r = run({"ebook", "--no-auto-title", latin});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(firstLine(r.out), dir.file("Na\xEF"
                                         "ve_txt.PDB"));
    EXPECT_EQ(PalmDatabaseView(readAll(firstLine(r.out))).header().title(), "Na\xEF"
                                                                            "ve");
}

TEST(EncodingCommands, UnknownEncodingNamesAreRefused) {
    TempDir dir;
    const std::string source = dir.write("a.txt", "a");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ebook", "--codepage", "CP9999", source},
          std::vector<std::string>{"ebook", "--source-encoding", "nonsense", source},
          std::vector<std::string>{"extract", "--encoding", "nonsense", source},
          std::vector<std::string>{"info", "--codepage", "nonsense", source}}) {
        const CliRun r = run(args);
        EXPECT_NE(r.status, 0) << args[1];
        EXPECT_NE(r.err.find(args[2]), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace folidex::cli
