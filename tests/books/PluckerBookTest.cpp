// Plucker documents as rich books, made as the viewer's database format lays them out: pages in link
// order, the functions the viewer draws, pictures, tables, links inside and outside the book, the
// metadata's title and character sets, bookmarks, and what damaged or keyed books give.
#include "books/PluckerBook.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/PalmBitmapMaker.h"
#include "support/PluckerMaker.h"
#include "support/RichBookSketch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace folidex {
namespace {

using test::be16;
using test::fn;
using test::PluckerRecipe;
using test::PluckerRecord;
using test::sketch;

RichBook read(const PluckerRecipe& recipe) {
    const Bytes bytes = recipe.bytes();
    const PalmDatabaseView db(bytes);
    RichBook book;
    readPluckerBook(db, book);
    return book;
}

std::string bitmap(int depth, std::vector<std::uint32_t> pixels, int width) {
    test::PalmBitmapRecipe s;
    s.depth = depth;
    s.version = 2;
    s.width = width;
    s.height = static_cast<int>(pixels.size()) / width;
    s.pixels = std::move(pixels);
    return s.bytes();
}

// Metadata: a count, then (type, length in words, argument) each.
std::string metadata(std::initializer_list<std::pair<int, std::string>> subrecords) {
    std::string m = be16(static_cast<int>(subrecords.size()));
    for (const auto& [type, argument] : subrecords) {
        std::string a = argument;
        if (a.size() % 2)
            a += '\0';
        m += be16(type) + be16(static_cast<int>(a.size() / 2)) + a;
    }
    return m;
}

TEST(PluckerBook, PagesInLinkOrderWithFunctionsPicturesTablesAndLinks) {
    PluckerRecipe recipe;
    recipe.reserved = {{0, 10}, {2, 40}, {4, 50}, {1, 60}};
    recipe.records = {
        // Page 20 is reached by no link: it comes last.
        {20, 0, 0, {"Lonely page"}, {}},
        {10,
         1,
         0,
         {fn(0x11, {1}) + "Home" + fn(0x11, {0}),
          "To " + fn(0x0A, {0, 11}) + "the next page" + fn(0x08) + ", to " + fn(0x0C, {0, 11, 0, 1}) +
              "its second paragraph" + fn(0x08) + ", " + fn(0x9A, {0, 3}) + fn(0x0C, {0, 11, 0, 1}) + "exactly" +
              fn(0x08) + ", out " + fn(0x0A, {0, 101}) + "to the web" + fn(0x08) + " and " + fn(0x0A, {0, 31}) +
              "mail" + fn(0x08) + ".",
          fn(0x40) + "it" + fn(0x48) + fn(0x60) + "un" + fn(0x68) + fn(0x70) + "st" + fn(0x78) + fn(0x11, {7}) + "b" +
              fn(0x11, {8}) + "m" + fn(0x11, {11}) + "p" + fn(0x11, {0}) + fn(0x38) + "caf\xE9 " +
              fn(0x83, {1, 0x20, 0xAC}) + "E",
          fn(0x29, {2}) + "centred" + fn(0x29, {0}), fn(0x22, {40, 0}) + "margin" + fn(0x22, {0, 0}),
          fn(0x33, {2, 0, 50}), fn(0x1A, {0, 12}), "a " + fn(0x0A, {0, 13}) + fn(0x1A, {0, 12}) + fn(0x08) + " b",
          fn(0x92, {0, 14})},
         {}},
        {11, 0, 1, {"First of next", "Second"}, {}},
        {15, 0, 0, {"continued"}, {}},
        {12, 2, 0, {}, bitmap(8, {0, 5, 0, 5}, 2)},
        {13, 3, 0, {}, bitmap(1, {1, 0}, 2)},
        {14,
         13,
         0,
         {},
         std::string(16, '\0') + fn(0x90) + fn(0x97, {2, 0, 0, 2, 1, 0, 4}) + "Head" +
             fn(0x97, {0, 0, 12, 1, 1, 0, 0}) + fn(0x90) + fn(0x97, {0, 0, 0, 1, 1, 0, 2 + 2 + 2}) + fn(0x40) + "x" +
             fn(0x48)},
        {31, 4, 0, {}, be16(0) + be16(0) + be16(0) + be16(0) + std::string("me@example.org\0", 15)},
        {40, 2, 0, {}, be16(100) + be16(41) + be16(200) + be16(42)},
        {41, 6, 0, {}, std::string(99, '\0')},
        {42, 6, 0, {}, std::string("http://example.org/\0", 20)},
        {50, 10, 0, {}, metadata({{5, "The T\xEDtle"}, {4, "An Author"}, {1, be16(2252)}})},
        {60,
         8,
         0,
         {},
         be16(2) + be16(8 + 4 + 6 + 7) + std::string("Start\0Second\0", 13) + be16(10) + be16(0) + be16(11) + be16(1)},
    };
    const RichBook book = read(recipe);
    EXPECT_EQ(book.description.title, "The T\xC3\xADtle");
    EXPECT_EQ(book.description.author, "An Author");
    EXPECT_EQ(sketch(book),
              "== page-10: Home\n"
              "H1| Home\n"
              "P| To {>#page-11|the next page}, to {>#p11-1|its second paragraph}, {>#p11-1-3|exactly}, out "
              "{>http://example.org/|to the web} and {>mailto:me@example.org|mail}.\n"
              "P| {i|it}{u|un}{s|st}{b|b}{m|m}{^|p}/caf\xC3\xA9 \xE2\x82\xAC\n"
              "P@c| centred\n"
              "P+25| margin\n"
              "HR50@c\n"
              "PIC:img-12\n"
              "P| a [pic:img-12>#page-13] b\n"
              "TABLE\n"
              "  row: td2x1:@cHead | [pic:img-12]\n"
              "  row: {i|x}\n"
              "== page-11: \n"
              "P| First of next\n"
              "P#p11-1| Sec@p11-1-3ond\n"
              "P| continued\n"
              "== page-13: \n"
              "PIC:img-13\n"
              "== page-20: \n"
              "P| Lonely page\n");
    // The bookmarks record as the contents; every picture once, as PNG.
    ASSERT_EQ(book.navigation.size(), 2u);
    EXPECT_EQ(book.navigation[0], (NavigationEntry{"Start", "#page-10", 1}));
    EXPECT_EQ(book.navigation[1], (NavigationEntry{"Second", "#p11-1", 1}));
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].id, "img-12");
    EXPECT_EQ(book.pictures[0].mediaType, "image/png");
    EXPECT_EQ(book.pictures[0].data.substr(1, 3), "PNG");
    EXPECT_EQ(book.pictures[0].width, 2);
    EXPECT_EQ(book.pictures[1].height, 1);
}

TEST(PluckerBook, DocCompressionTiledAndAlternatePicturesAndCharacterSets) {
    PluckerRecipe recipe;
    recipe.compression = 1;
    recipe.reserved = {{0, 2}, {4, 9}};
    recipe.records = {
        {2, 1, 0, {fn(0x1A, {0, 5}) + fn(0x5C, {0, 3, 0, 99}) + " caf\xE9"}, {}},
        {3, 3, 0, {}, bitmap(2, {3, 3}, 2)},
        {4, 0, 0, {"\xC3\xA9t\xC3\xA9 " + fn(0x85, {0, 0, 1, 0xF6, 0x00})}, {}},
        // Two columns, one row: tiles of 2 x 1 and 1 x 1 pixels.
        {5, 15, 0, {}, be16(2) + be16(1) + be16(6) + be16(7)},
        {6, 2, 0, {}, bitmap(8, {0, 0}, 2)},
        {7, 2, 0, {}, bitmap(8, {5}, 1)},
        {9, 10, 0, {}, metadata({{1, be16(4)}, {2, be16(4) + be16(106)}})},
    };
    const RichBook book = read(recipe);
    EXPECT_EQ(sketch(book), "== page-2: \nP| [pic:img-5][pic:img-3] caf\xC3\xA9\n"
                            "== page-4: \nP| \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\n");
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].width, 3);
    EXPECT_EQ(book.pictures[0].height, 1);
}

TEST(PluckerBook, PageContinuedOverRecordsHoldsAllTheirText) {
    // A maker may put a whole book into one page: here 1.7 MB over four records.
    PluckerRecipe recipe;
    recipe.reserved = {{0, 2}};
    const std::vector<std::string> paragraphs(7, std::string(60000, 'x'));
    recipe.records = {
        {2, 1, 1, paragraphs, {}}, {3, 1, 1, paragraphs, {}}, {4, 1, 1, paragraphs, {}}, {5, 1, 0, paragraphs, {}}};
    recipe.records.back().paragraphs.back() += "end";
    const RichBook book = read(recipe);
    ASSERT_EQ(book.chapters.size(), 1u);
    ASSERT_EQ(book.chapters[0].blocks.size(), 28u);
    EXPECT_EQ(book.chapters[0].blocks.back().inlines.at(0).text.size(), 60003u);
}

TEST(PluckerBook, BadAndKeyedBooksAreRefusedWithTheReason) {
    const auto errorOf = [](const PluckerRecipe& recipe) { return test::errorOf([&] { read(recipe); }); };
    PluckerRecipe recipe;
    recipe.records = {{2, 1, 0, {"text"}, {}}};
    recipe.compression = 3;
    EXPECT_EQ(errorOf(recipe), "its records are compressed by a scheme Folidex does not know (3)");
    recipe.compression = 2;
    recipe.reserved = {{4, 9}};
    recipe.records.push_back({9, 10, 0, {}, metadata({{3, be16(0x1234) + be16(0x5678)}})});
    EXPECT_EQ(errorOf(recipe), "it is keyed to its owner's name; Folidex cannot read it");
    EXPECT_EQ(test::errorOf([] {
                  const Bytes b = test::makeDatabase("x", "DataPlkr", {"\x00"});
                  RichBook book;
                  readPluckerBook(PalmDatabaseView(b), book);
              }),
              "its first record is no Plucker index record");
    // A zlib page whose stream breaks off.
    recipe.records.pop_back();
    recipe.reserved.clear();
    Bytes bytes = recipe.bytes();
    bytes.resize(bytes.size() - 4);
    RichBook book;
    EXPECT_EQ(test::errorOf([&] { readPluckerBook(PalmDatabaseView(bytes), book); }), "a compressed record is damaged");
}

} // namespace
} // namespace folidex
