// Books of every maker out to today's readers, checked from outside: each EPUB by epubcheck, its
// text read back by calibre's ebook-convert and its HTML page by w3m, word for word against the text
// extract gives; a whole collection walked with what it passes over named, and walked again.
#include "books/DatabaseKind.h"
#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"
#include "support/ZtxtMaker.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace folidex::cli {
namespace {

using namespace std::chrono_literals;
using test::readAll;
using test::TempDir;

// True when every word of part comes in whole, in order, once the note marks that follow words in
// whole are taken off ("[1]", "^[1]" as w3m shows a superscript).
bool inOrder(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    std::size_t at = 0;
    for (std::string w : whole) {
        const std::size_t mark = w.find('[');
        if (mark != std::string::npos && mark > 0 && w.back() == ']')
            w.resize(w[mark - 1] == '^' ? mark - 1 : mark);
        if (at < part.size() && w == part[at])
            ++at;
    }
    return at == part.size();
}

constexpr const char* kEpubcheck = "/usr/share/java/epubcheck.jar";

// Chapters of real prose, a heading line each.
std::string novelText() {
    const std::string& prose = test::proseText();
    const std::size_t start = prose.find("\xE2\x80\x9CWell, Prince");
    const char* const numerals[] = {"I", "II", "III", "IV"};
    std::string text;
    std::size_t at = start;
    for (const char* numeral : numerals) {
        // 2500 bytes or a little more, up to the end of a character.
        std::size_t end = at + 2500;
        while ((static_cast<unsigned char>(prose[end]) & 0xC0) == 0x80)
            ++end;
        text += "CHAPTER " + std::string(numeral) + "\n\n" + prose.substr(at, end - at) + "\n\n";
        at = end;
    }
    return text;
}

std::string russianText() {
    std::string text;
    for (int i = 1; i <= 3; ++i)
        text += "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 " + std::to_string(i) + // Глава
                "\n\n\xD0\x9D\xD1\x83, \xD1\x87\xD1\x82\xD0\xBE, \xD0\xBA\xD0\xBD\xD1\x8F\xD0\xB7\xD1\x8C, "
                "\xD0\x93\xD0\xB5\xD0\xBD\xD1\x83\xD1\x8F \xD0\xB8 \xD0\x9B\xD1\x83\xD0\xBA\xD0\xBA\xD0\xB0.\n\n";
    return text; // Ну, что, князь, Генуя и Лукка.
}

std::string chineseText() {
    const char* const numerals[] = {"\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89"};
    std::string text;
    for (const char* numeral : numerals)
        text += "\xE7\xAC\xAC" + std::string(numeral) +
                "\xE7\xAB\xA0\n\n\xE5\xA4\xA9\xE4\xB8\x8B\xE5\xA4\xA7\xE5\x8A\xBF\xEF\xBC\x8C"
                "\xE5\x88\x86\xE4\xB9\x85\xE5\xBF\x85\xE5\x90\x88\xE3\x80\x82\n\n"; // 第一章 天下大势，分久必合。
    return text;
}

struct TableBook {
    std::string name;
    std::string path;     // the database
    std::string codePage; // the book's code page, when not the default
    bool notes = false;   // annotations: their words come in the EPUB besides the text
    std::string language = "und";
    bool tags = false; // TealDoc's tags: drawn, so their words are those of the text without them
};

} // namespace

TEST(ExportCommand, BooksOfEveryMakerPassEpubcheckAndReadBackWordForWord) {
    TempDir dir;
    const std::string novel = dir.write("novel.txt", novelText());
    std::vector<TableBook> books;
    const auto made = [&](const std::string& name, std::vector<std::string> args, const std::string& output,
                          std::string codePage = {}, std::string language = "und") {
        args.insert(args.begin(), "ebook");
        const CliRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        books.push_back({name, output, std::move(codePage), false, std::move(language)});
    };
    for (const char* sub : {"c", "p", "m", "ru", "zh"})
        createDirectories(dir.path() + sub);
    made("ours, compressed", {"--out-dir", dir.path() + "c", novel}, dir.path() + "c/novel_txt.PDB");
    made("ours, plain", {"--no-compress", "--out-dir", dir.path() + "p", novel}, dir.path() + "p/novel_txt.PDB");
    made("ours, bookmark records", {"--bookmarks", "^CHAPTER ", "--out-dir", dir.path() + "m", novel},
         dir.path() + "m/novel_txt.PDB");
    made("CP1251", {"--codepage", "CP1251", "--out-dir", dir.path() + "ru", dir.write("ru.txt", russianText())},
         dir.path() + "ru/ru_txt.PDB", "CP1251", "ru");
    made("CP936", {"--codepage", "CP936", "--out-dir", dir.path() + "zh", dir.write("zh.txt", chineseText())},
         dir.path() + "zh/zh_txt.PDB", "CP936", "zh");
    {
        Book z;
        z.text = toCodePage(novelText(), "CP1252");
        z.bookmarks = {{"CHAPTER II", z.text.find("CHAPTER II")}};
        z.annotations = {{"Margin", 100, "A reader's note"}};
        books.push_back({"zTXT", dir.write("z.pdb", test::makeZtxtBook("Zed", z)), "", true});
        Bytes teal = BuildDocDatabase("<HEADER TEXT=\"Teal\">\n" + toCodePage(novelText(), "CP1252"), "Teal Book",
                                      {true, true, 0});
        teal.replace(HeaderField::Creator, 4, "TlDc");
        books.push_back({"TealDoc", dir.write("teal.pdb", teal), "", false, "und", true});
    }
    // The other makers take the text in the handheld's code page.
    const std::string novel1252 = dir.write("novel1252.txt", toCodePage(novelText(), "CP1252"));
    if (have("txt2pdbdoc")) {
        ASSERT_TRUE(runTool("txt2pdbdoc", {"Novel", novel1252, dir.file("t2p.pdb")}).succeeded());
        books.push_back({"txt2pdbdoc's", dir.file("t2p.pdb"), "", false});
    }
    const bool calibre = have("ebook-convert");
    if (calibre) {
        const ProcessResult r = runTool("ebook-convert", {novel1252, dir.file("calibre.pdb"), "-f", "doc",
                                                          "--formatting-type=plain", "--paragraph-type=off"});
        ASSERT_TRUE(r.succeeded()) << r.output;
        books.push_back({"calibre's", dir.file("calibre.pdb"), "", false});
    }
    const bool epubcheck = test::exists(kEpubcheck) && have("java");
    const bool w3m = have("w3m");

    for (const TableBook& b : books) {
        SCOPED_TRACE(b.name);
        std::vector<std::string> codePage;
        if (!b.codePage.empty())
            codePage = {"--codepage", b.codePage};
        const std::string out = dir.path() + "out-" + std::to_string(&b - books.data()) + "/";
        createDirectories(out);
        const auto extract = [&](std::vector<std::string> args) {
            args.insert(args.begin(), {"extract", "--out-dir", out});
            args.insert(args.end(), codePage.begin(), codePage.end());
            args.push_back(b.path);
            const CliRun r = run(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return r.out.substr(0, r.out.find('\n'));
        };
        const std::string epub = extract({"--format", "epub"});
        const std::string html = extract({"--format", "html"});
        // The words of the text; the control characters that windows-1252's undefined bytes come out as
        // are no part of a reader's text.
        std::vector<std::string> textArgs{"--encoding", "utf-8"};
        if (b.tags)
            textArgs.push_back("--strip-tags");
        std::string plain = readAll(extract(textArgs));
        for (std::size_t c1 = plain.find('\xC2'); c1 != std::string::npos; c1 = plain.find('\xC2', c1 + 1))
            if (c1 + 1 < plain.size() && static_cast<unsigned char>(plain[c1 + 1]) < 0xA0)
                plain.erase(c1, 2);
        const std::vector<std::string> text = wordsOf(plain);
        ASSERT_GT(text.size(), 5u);

        const ProcessResult opf = runTool("unzip", {"-p", epub, "OEBPS/content.opf"});
        EXPECT_NE(opf.output.find("<dc:language>" + b.language + "</dc:language>"), std::string::npos) << opf.output;
        if (epubcheck) {
            const ProcessResult check = runTool("java", {"-XX:TieredStopAtLevel=1", "-jar", kEpubcheck, epub});
            EXPECT_TRUE(check.succeeded()) << check.output;
        }
        if (w3m) {
            // The page's text ends with the book's (the title and contents come first).
            const std::vector<std::string> shown =
                wordsOf(runTool("w3m", {"-dump", "-cols", "200", "-O", "UTF-8", "-T", "text/html", html}).output);
            if (b.notes)
                EXPECT_TRUE(inOrder(text, shown));
            else
                EXPECT_EQ(std::vector<std::string>(shown.end() - std::min(shown.size(), text.size()), shown.end()),
                          text);
        }
        if (calibre) {
            const ProcessResult read = runTool("ebook-convert", {epub, out + "calibre.txt"});
            ASSERT_TRUE(read.succeeded()) << read.output;
            const std::vector<std::string> theirs = wordsOf(readAll(out + "calibre.txt"));
            if (b.notes)
                EXPECT_TRUE(inOrder(text, theirs));
            else
                EXPECT_EQ(theirs, text);
        }
    }
    if (!epubcheck)
        GTEST_SKIP() << "epubcheck is not installed: the EPUB books were not checked";
    if (!calibre)
        GTEST_SKIP() << "calibre's ebook-convert is not installed: the EPUB books were not read back";
}

TEST(ExportCommand, ACollectionOfTwoHundredBooksWalked) {
    TempDir dir;
    const std::string root = dir.path() + "collection/";
    const std::string out = dir.path() + "out/";
    createDirectories(out);
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        const std::string folder =
            "shelf" + std::to_string(i % 5) + "/" + (i % 2 ? "row" + std::to_string(i % 3) + "/" : "");
        createDirectories(root + folder);
        const std::string text = "Book " + std::to_string(i) + "\n\nChapter 1\n\nIt was a dark night.\n";
        test::writeAll(root + folder + "b" + std::to_string(i) + (i % 7 ? ".pdb" : ".PRC"),
                       BuildDocDatabase(text, "Book " + std::to_string(i), {i % 3 != 0, true, 0}));
        expected.push_back(out + folder + "b" + std::to_string(i) + ".epub");
    }
    const char* others[] = {"ToGoToGo", "SDocSilX", "BDOCWrdS", "FileZerk", "applabcd",
                            "DATAaddr", "DATAdate", "DATAmemo", "DATAtodo", "junkjunk"};
    for (int i = 0; i < 20; ++i)
        test::writeAll(root + "shelf" + std::to_string(i % 5) + "/other" + std::to_string(i) + ".pdb",
                       test::makeDatabase("Other", others[i % 10], {"record"}));

    // A link to a book outside the collection is left out, and named.
    test::writeAll(dir.path() + "private.pdb", BuildDocDatabase("Private", "Private", {}));
    std::filesystem::create_symlink(dir.path() + "private.pdb", root + "shelf0/private.pdb");

    const CliRun first = run({"extract", "-r", "--format", "epub", "--out-dir", out, root});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.err.find("Left out \"" + root + "shelf0/private.pdb\": it is a link to a file outside"),
              std::string::npos)
        << first.err;
    std::vector<std::string> written = wordsOf(first.out);
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    std::istringstream lines(first.err);
    std::vector<std::string> passed;
    for (std::string line; std::getline(lines, line);)
        if (line.find("; Folidex reads " + readableBookKinds()) != std::string::npos)
            passed.push_back(line);
    EXPECT_EQ(passed.size(), 20u) << first.err;
    EXPECT_NE(first.err.find("\"" + root + "shelf0/other0.pdb\" is an iSilo book"), std::string::npos);
    EXPECT_NE(first.err.find("\"" + root + "shelf4/other9.pdb\" is a Palm database of type \"junk\""),
              std::string::npos);
    EXPECT_NE(first.err.find("200 books written (200 DOC books), 20 skipped (4 iSilo books, "), std::string::npos)
        << first.err;
    for (const char* kind :
         {"2 WordSmith documents", "2 stored files", "2 Palm applications", "2 address book databases",
          "2 date book databases", "2 memo databases", "2 to-do databases", "2 unknown Palm databases), 0 failed"})
        EXPECT_NE(first.err.find(kind), std::string::npos) << kind;

    // Again over its own outputs, with someone's file at one of their names: each EPUB of its own is
    // made anew, that file is kept.
    const std::string theirs = out + "shelf1/row1/b1.epub";
    test::writeAll(theirs, "not an EPUB of ours");
    struct stat before {};
    ASSERT_EQ(::stat(expected[5].c_str(), &before), 0);
    const CliRun second = run({"extract", "-r", "--format", "epub", "--out-dir", out, root});
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(readAll(theirs), "not an EPUB of ours");
    EXPECT_NE(second.err.find(theirs), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("199 books written (199 DOC books), 21 skipped"), std::string::npos) << second.err;
    struct stat after {};
    ASSERT_EQ(::stat(expected[5].c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
}

} // namespace folidex::cli
