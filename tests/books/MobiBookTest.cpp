// MobiPocket books as rich books through libmobi, on books calibre made (an older MOBI and a KF8 one):
// chapters, styles from markup and style sheets, links between parts, pictures, the table of
// contents; the same book stored as a DOC book; encrypted and damaged books refused.
#include "books/MobiBook.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/RichBookSketch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace folidex {
namespace {

using test::sketch;

std::string fixture(const std::string& name) {
    return test::readAll(test::sourceDir() + "/tests/data/handheld/" + name);
}

RichBook read(const std::string& bytes) {
    const PalmDatabaseView db(bytes);
    RichBook book;
    readMobiBook(db, book);
    return book;
}

std::string navigation(const RichBook& book) {
    std::string s;
    for (const NavigationEntry& e : book.navigation)
        s += e.title + " " + e.target + "\n";
    return s;
}

TEST(MobiBook, OlderBookOfCalibreInChaptersAtItsPageBreaks) {
    const RichBook book = read(fixture("calibre-old.mobi"));
    EXPECT_EQ(book.description.title, "Fixture Book");
    EXPECT_EQ(book.description.author, "A. Writer");
    EXPECT_EQ(book.description.language, "en");
    ASSERT_EQ(book.chapters.size(), 4u);
    EXPECT_EQ(sketch(book.chapters[0].blocks),
              "P#a0-0000000109| {bL|Chapter One}\n"
              "P| Plain text with {b|bold}, {i|italic}, {u|underlined}, {s|struck} and S{S|MALL }C{S|APS} words. "
              "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x93 na\xC3\xAFve \xE2\x82\xAC \xE4\xB8\xAD.\n"
              "P@c| A centred line.\n"
              "P@e| A right line.\n"
              "P| See {>#a0-0000000767|the second chapter} and a note{>#a0-0000001325|1}.\n"
              "PIC:img00000\n"
              "HR100\n");
    EXPECT_EQ(navigation(book), "Chapter One #a0-0000000109\nChapter Two #a0-0000000767\n"
                                "Section 2.1 #a0-0000001204\n1 #a0-0000001325\n");
    // Both pictures, as the book holds them.
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].mediaType, "image/jpeg");
    EXPECT_EQ(book.pictures[0].data.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(book.pictures[0].width, 12);
    EXPECT_EQ(book.pictures[0].height, 8);
}

TEST(MobiBook, Kf8BookOfCalibrePartByPartWithItsStyleSheets) {
    const RichBook book = read(fixture("calibre-kf8.mobi"));
    ASSERT_EQ(book.chapters.size(), 4u);
    EXPECT_EQ(book.chapters[0].title, "Chapter One");
    EXPECT_EQ(book.chapters[2].id, "part00002");
    // Small capitals only a class of the style sheets says; a link to an anchor of a later part.
    EXPECT_EQ(sketch(book.chapters[0].blocks[1]),
              "P| Plain text with {b|bold}, {i|italic}, {u|underlined}, {s|struck} and {k|Small Caps} words. "
              "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x93 na\xC3\xAFve \xE2\x82\xAC \xE4\xB8\xAD.");
    EXPECT_EQ(sketch(book.chapters[0].blocks[4]), "P| See {>#part00001|the second chapter} and a note{>#a2-fn1|1}.");
    EXPECT_EQ(sketch(book.chapters[2].blocks.back()), "P#a2-fn1| 1. The footnote text.");
    EXPECT_EQ(navigation(book), "Chapter One #part00000\nChapter Two #part00001\nSection 2.1 #part00002\n1 #a2-fn1\n");
    EXPECT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[1].alt, "gradient");
}

TEST(MobiBook, SameBookStoredAsDocBook) {
    Bytes bytes = fixture("calibre-old.mobi");
    bytes.replace(HeaderField::Type, 8, "TEXtREAd");
    EXPECT_EQ(read(bytes).chapters.size(), 4u);
}

TEST(MobiBook, EncryptedAndDamagedBooksAreRefusedWithTheReason) {
    const auto errorOf = [](const std::string& bytes) { return test::errorOf([&] { read(bytes); }); };
    const std::string book = fixture("calibre-old.mobi");
    const std::size_t record0 = PalmDatabaseView(book).entry(0).offset;
    for (const std::string_view typeCreator : {"BOOKMOBI", "TEXtREAd"}) {
        Bytes encrypted = book;
        encrypted.replace(HeaderField::Type, 8, typeCreator);
        encrypted[record0 + 13] = 2; // MobiPocket's encryption
        EXPECT_EQ(errorOf(encrypted), "it is an encrypted MobiPocket book") << typeCreator;
    }
    Bytes huge = book;
    huge.replace(record0 + 4, 4, "\x7F\xFF\xFF\xFF");
    EXPECT_EQ(errorOf(huge), "its first record claims 2147483647 bytes of text, more than its file can hold");
    Bytes junk = book;
    junk.replace(record0 + 16, 4, "JUNK");
    junk.resize(record0 + 40);
    EXPECT_NE(errorOf(junk), "");
    EXPECT_EQ(errorOf(test::makeDatabase("m", "BOOKMOBI", {std::string(16, '\0')})),
              "libmobi cannot read it as a MobiPocket book");
}

} // namespace
} // namespace folidex
