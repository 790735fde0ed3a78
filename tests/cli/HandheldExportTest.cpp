// The handheld's rich kinds (eReader, Plucker, MobiPocket) out to EPUB, checked from outside: each
// book passes epubcheck, holds as many pictures as its database has picture records and as many
// contents entries as its chapters or bookmarks, and (where calibre is installed) reads back word for
// word as calibre reads the book itself.
#include "core/PalmDatabase.h"
#include "platform/Files.h"
#include "support/CliRun.h"
#include "support/EreaderMaker.h"
#include "support/PalmBitmapMaker.h"
#include "support/PluckerMaker.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using test::readAll;
using test::TempDir;

constexpr const char* kEpubcheck = "/usr/share/java/epubcheck.jar";

// The records that hold a picture, by what the formats put at their start: eReader's "PNG " and name,
// a Plucker record header of a bitmap (type 2, or 3 compressed), or the picture's own signature
// (MobiPocket keeps its JPEG, GIF and PNG files as records).
std::size_t pictureRecords(const Bytes& file, bool plucker) {
    const PalmDatabaseView db(file);
    std::size_t n = 0;
    for (std::size_t i = 1; i < db.recordCount(); ++i) {
        const std::string_view r = db.record(i);
        if (plucker)
            n += r.size() >= 8 && (r[6] == 2 || r[6] == 3);
        else
            n += r.starts_with("PNG ") || r.starts_with("\xFF\xD8\xFF") || r.starts_with("GIF8") ||
                 r.starts_with("\x89PNG");
    }
    return n;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct KindBook {
    std::string name;
    std::string path;
    bool plucker = false;
    std::optional<std::size_t> entries; // contents entries the book has; unset: as many as calibre finds
    bool calibreReads = true;           // calibre 6.13's eReader reader fails on the zlib books of the format
};

// An eReader book of three chapters in the index, two pictures and a footnote.
Bytes ereaderBook() {
    test::EreaderRecipe recipe;
    recipe.title = "Made";
    recipe.text = {
        "\\x\\Chapter one\\x\n\\m=\"a.png\"A first chapter with \\iitalic\\i words and a note\\Fn=\"f1\"1\\Fn.\n\n"
        "\\xChapter two\\x\nThe second chapter, \\Bbold\\B and \\cCentred\n\\c\n\n"
        "\\xChapter three\\x\n\\m=\"b.png\"The last chapter.\n"};
    recipe.chapters = {{0, "Chapter one"}, {0, "Chapter two"}, {0, "Chapter three"}};
    const std::string& text = recipe.text.front();
    recipe.chapters[1].first = static_cast<std::uint32_t>(text.find("\\xChapter two"));
    recipe.chapters[2].first = static_cast<std::uint32_t>(text.find("\\xChapter three"));
    recipe.pictures = {{"a.png", test::tinyPng(3, 2)}, {"b.png", test::tinyPng(2, 2)}};
    recipe.footnotes = {{"f1", "The footnote's own text."}};
    return recipe.bytes();
}

std::string bitmap(int width, int height) {
    test::PalmBitmapRecipe s;
    s.depth = 8;
    s.version = 2;
    s.width = width;
    s.height = height;
    s.pixels.assign(static_cast<std::size_t>(width * height), 5);
    return s.bytes();
}

// A Plucker document: a home page linking to two more, each page headed (its title in the contents),
// two pictures (one compressed).
Bytes pluckerBook() {
    using test::fn;
    test::PluckerRecipe recipe;
    recipe.reserved = {{0, 10}};
    recipe.records = {
        {10,
         1,
         0,
         {fn(0x11, {1}) + "Home page" + fn(0x11, {0}),
          "Read " + fn(0x0A, {0, 11}) + "the first page" + fn(0x08) + " or " + fn(0x0A, {0, 12}) + "the second" +
              fn(0x08) + ".",
          fn(0x1A, {0, 20})},
         {}},
        {11, 1, 0, {fn(0x11, {2}) + "First page" + fn(0x11, {0}), "Its words, and a picture:", fn(0x1A, {0, 21})}, {}},
        {12, 0, 0, {fn(0x11, {2}) + "Second page" + fn(0x11, {0}), "Its words are plain ones only."}, {}},
        {20, 2, 0, {}, bitmap(4, 2)},
        {21, 3, 0, {}, bitmap(2, 3)},
    };
    return recipe.bytes();
}

} // namespace

TEST(HandheldExport, EveryRichKindPassesEpubcheckWithItsPicturesContentsAndWords) {
    TempDir dir;
    const std::string data = test::sourceDir() + "/tests/data/handheld/";
    std::vector<KindBook> books = {
        {"eReader by calibre", data + "calibre-ereader.pdb", false, std::nullopt},
        {"MOBI by calibre", data + "calibre-old.mobi", false, std::nullopt},
        {"KF8 by calibre", data + "calibre-kf8.mobi", false, std::nullopt},
        {"eReader", dir.write("made.pdb", ereaderBook()), false, 3, false},
        {"Plucker", dir.write("plucked.pdb", pluckerBook()), true, 3},
    };
    const bool calibre = have("ebook-convert");
    if (calibre) {
        // calibre's eReader books carry pictures: one made of a MOBI book's.
        const std::string pictured = dir.file("pictured.pdb");
        ASSERT_TRUE(runTool("ebook-convert", {data + "calibre-kf8.mobi", pictured, "--format", "ereader"}).succeeded());
        books.push_back({"eReader with pictures by calibre", pictured, false, std::nullopt});
    }
    const bool epubcheck = test::exists(kEpubcheck) && have("java");

    for (const KindBook& b : books) {
        SCOPED_TRACE(b.name);
        const std::string out = dir.path() + "out-" + std::to_string(&b - books.data()) + "/";
        createDirectories(out);
        const CliRun r = run({"extract", "--format", "epub", "--out-dir", out, b.path});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string epub = r.out.substr(0, r.out.find('\n'));
        if (epubcheck) {
            const ProcessResult check = runTool("java", {"-XX:TieredStopAtLevel=1", "-jar", kEpubcheck, epub});
            EXPECT_TRUE(check.succeeded()) << check.output;
        }
        const std::string opf = runTool("unzip", {"-p", epub, "OEBPS/content.opf"}).output;
        EXPECT_EQ(count(opf, "href=\"images/"), pictureRecords(readAll(b.path), b.plucker)) << opf;
        const std::string nav = runTool("unzip", {"-p", epub, "OEBPS/nav.xhtml"}).output;
        if (b.entries) {
            EXPECT_EQ(count(nav, "<li>"), *b.entries) << nav;
        }
        if (!calibre || !b.calibreReads)
            continue;
        // calibre's reading of the book itself against its reading of ours.
        for (const auto& [from, to] : {std::pair{b.path, out + "theirs.txt"}, {epub, out + "ours.txt"}}) {
            const ProcessResult read = runTool("ebook-convert", {from, to});
            ASSERT_TRUE(read.succeeded()) << read.output;
        }
        EXPECT_EQ(wordsOf(readAll(out + "ours.txt")), wordsOf(readAll(out + "theirs.txt")));
        ASSERT_TRUE(runTool("ebook-convert", {b.path, out + "theirs.epub"}).succeeded());
        const std::string ncx = runTool("unzip", {"-p", out + "theirs.epub", "toc.ncx"}).output;
        if (!b.entries) {
            EXPECT_EQ(count(nav, "<li>"), count(ncx, "<navPoint")) << nav << ncx;
        }
    }
    if (!epubcheck)
        GTEST_SKIP() << "epubcheck is not installed: the EPUB books were not checked";
    if (!calibre)
        GTEST_SKIP() << "calibre's ebook-convert is not installed: the books were not read back";
}

} // namespace folidex::cli
