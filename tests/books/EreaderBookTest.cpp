// eReader books as rich books: a book calibre made, the Palm Markup Language tag by tag, notes,
// pictures, the chapter index as the contents, both headers, code pages, and what bad or encrypted
// books give.
#include "books/EreaderBook.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/EreaderMaker.h"
#include "support/RichBookSketch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace folidex {
namespace {

using test::EreaderRecipe;
using test::sketch;

RichBook read(const std::string& bytes) {
    const PalmDatabaseView db(bytes);
    RichBook book;
    readEreaderBook(db, book);
    return book;
}

RichBook read(const EreaderRecipe& recipe) {
    return read(recipe.bytes());
}

std::string navigation(const RichBook& book) {
    std::string s;
    for (const NavigationEntry& e : book.navigation)
        s += std::to_string(e.level) + " " + e.title + " " + e.target + "\n";
    return s;
}

// Made by calibre 6.13 from an HTML page (tests/data/README.md says how).
TEST(EreaderBook, BookOfCalibreWithChaptersStylesLinksAndPictures) {
    const RichBook book = read(test::readAll(test::sourceDir() + "/tests/data/handheld/calibre-ereader.pdb"));
    EXPECT_EQ(book.description.title, "Fixture Book");
    EXPECT_EQ(book.description.author, "A. Writer");
    EXPECT_EQ(sketch(book), "== chapter-1: Chapter One\n"
                            "H1| {b|Chapter One}\n"
                            "P| Plain text with {b|bold}, {i|italic}, {u|underlined}, struck and Small Caps words. "
                            "Caf\xC3\xA9 cr\xC3\xA8me \xE2\x80\x93 na\xC3\xAFve ? ?.\n"
                            "P@c| A centred line.\n"
                            "P@e| A right line.\n"
                            "P| See {>#a-calibre_link-2|the second chapter} and a note{>#a-calibre_link-3|1}.\n"
                            "PIC:img1\n"
                            "HR50@c\n"
                            "== chapter-2: Chapter Two\n"
                            "H1| @a-calibre_link-2{b|Chapter Two}\n"
                            "P| Second chapter text with x{^|2} and H{_|2}O.\n"
                            "P+1| An indented quotation.\n"
                            "PIC:img2\n"
                            "== chapter-3: Section 2.1\n"
                            "H1| {b|Section 2.1}\n"
                            "P| Sub-section text.\n"
                            "P#c-1| @a-calibre_link-31. The footnote text.\n");
    // Its chapter index, whose second name calibre wrote with a tag's remains, as the contents.
    EXPECT_EQ(navigation(book), "1 Chapter One #chapter-1\n1 Chapter Two #chapter-2\n1 Section 2.1 #chapter-3\n"
                                "1 1 #c-1\n");
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].mediaType, "image/png");
    EXPECT_EQ(book.pictures[0].width, 12);
    EXPECT_EQ(book.pictures[0].height, 8);
    EXPECT_EQ(book.pictures[1].data.substr(1, 3), "PNG");
}

TEST(EreaderBook, MarkupTagByTag) {
    struct Case {
        const char* pml;
        const char* blocks;
    };
    const Case cases[] = {
        {"one\ntwo\n\nthree", "P| one/two\nP| three\n"},
        {"\\iit\\i \\uun\\u \\oov\\o \\BB\\B \\bb\\b \\ll\\l \\kk\\k \\Spp\\Sp \\Sbb\\Sb",
         "P| {i|it} {u|un} {s|ov} {b|B} {b|b} {L|l} {k|k} {^|p} {_|b}\n"},
        {"\\B\\ibold italic\\n\\i\\B", "P| {bi|bold italic}\n"},
        {"\\cCentre\nmore\n\\c\\rRight\n\\r\nleft", "P@c| Centre/more\nP@e| Right\nP| left\n"},
        {"\\tIndented\\t\n\\T=\"20%\"Twenty\n\nnot", "P+5| Indented\nP+20| Twenty\nP| not\n"},
        {"a\\w=\"40%\"b\\w=\"x\"", "P| a\nHR40@c\nP| b\nHR100@c\n"},
        {"\\vhidden\\vshown \\\\ \\a233\\U20AC\\U00 caf\\-e", "P| shown \\ \xC3\xA9\xE2\x82\xAC"
                                                              "00 caf\xC2\xAD"
                                                              "e\n"},
        {"\\Q=\"here\"Target \\q=\"#here\"link\\q \\q=\"http://e.org\"web\\q \\q=\"#nowhere\"x\\q",
         "P#a-here| Target {>#a-here|link} {>http://e.org|web} {>#a-nowhere|x}\n"},
        {"a\\pb\\p\\p", "P| a\nBREAK\nP| b\nBREAK\n"},
        {"\\X1Sub\\X1\ntext\\C2=\"Hidden\"more", "H2#h-1| Sub\nP| text@c-2more\n"},
        {"\\zunknown \\Xbad \\m=\"none.png\"\\", "P| zunknown bad\n"},
    };
    for (const Case& c : cases) {
        EreaderRecipe recipe;
        recipe.text = {c.pml};
        const RichBook book = read(recipe);
        ASSERT_EQ(book.chapters.size(), 1u) << c.pml;
        EXPECT_EQ(sketch(book.chapters[0].blocks), c.blocks) << c.pml;
    }
}

TEST(EreaderBook, ChaptersAcrossRecordsAndTheTextsOwnMarksAsContents) {
    EreaderRecipe recipe;
    recipe.compression = 2;
    // The second record starts inside the first chapter's paragraph; the tag after it is whole.
    recipe.text = {"\\p\\x\\BOne\\B\\x\n\nFirst par",
                   "agraph \\ispans\\i.\n\\X0Two\\X0\nSecond\n\\X2Deep\\X2\nx\\C1=\"Listed\"\n"
                   "\\xThree\\x\nThird"};
    const RichBook book = read(recipe);
    EXPECT_EQ(sketch(book), "== chapter-1: One\nH1| {b|One}\nP| First paragraph {i|spans}.\n"
                            "== chapter-2: Two\nH1| Two\nP| Second\nH3#h-1| Deep\nP| x@c-2\n"
                            "== chapter-3: Three\nH1| Three\nP| Third\n");
    EXPECT_EQ(navigation(book), "1 One #chapter-1\n1 Two #chapter-2\n3 Deep #h-1\n2 Listed #c-2\n1 Three #chapter-3\n");
}

TEST(EreaderBook, ChapterIndexEntriesFindTheirPlaces) {
    EreaderRecipe recipe;
    const std::string text = "\\xOne\\x\nabc\\X1Sub\\X1\ndef ghi";
    recipe.text = {text};
    recipe.chapters = {{static_cast<std::uint32_t>(text.find("\\X1")), "    Sub entry"},
                       {0, "One entry"},
                       {static_cast<std::uint32_t>(text.find("ghi")), "Inside"},
                       {1000, "Past the end"}};
    const RichBook book = read(recipe);
    EXPECT_EQ(navigation(book), "1 One #chapter-1\n2 Sub #h-1\n1 Inside #toc-3\n");
    EXPECT_EQ(sketch(book.chapters[0].blocks), "H1| One\nP| abc\nH2#h-1| Sub\nP| def @toc-3ghi\n");
}

TEST(EreaderBook, FootnotesAndSidebarsAreNotesTheirMarksLinkTo) {
    for (const bool newIds : {true, false}) {
        EreaderRecipe recipe;
        recipe.newNoteIds = newIds;
        recipe.text = {"Text\\Fn=\"note1\"1\\Fn and \\Sd=\"side\"a sidebar\\Sd; \\Fn=\"missing\"2\\Fn."};
        recipe.footnotes = {{"note1", "The \\inote\\i."}};
        recipe.sidebars = {{"side", "Aside\n\nTwo"}};
        const RichBook book = read(recipe);
        EXPECT_EQ(sketch(book.chapters[0].blocks), "P| Text[^fn-note1=1] and [^sb-side=a sidebar]; 2.\n");
        ASSERT_EQ(book.notes.size(), 2u);
        EXPECT_EQ(book.notes[0].id, "fn-note1");
        EXPECT_EQ(book.notes[0].kind, RichNote::Kind::Footnote);
        EXPECT_EQ(sketch(book.notes[0].blocks), "P| The {i|note}.\n");
        EXPECT_EQ(book.notes[1].kind, RichNote::Kind::Sidebar);
        EXPECT_EQ(sketch(book.notes[1].blocks), "P| Aside\nP| Two\n");
    }
}

TEST(EreaderBook, PicturesTheTextShowsOnceEach) {
    EreaderRecipe recipe;
    recipe.text = {"\\m=\"a.png\"\n\nsee \\q=\"#x\"\\m=\"b.png\"\\q and \\m=\"a.png\" \\m=\"bad.png\"\\Q=\"x\""};
    recipe.links = {{0, "x"}};
    recipe.pictures = {{"a.png", test::tinyPng(3, 2)},
                       {"b.png", test::tinyPng(1, 1)},
                       {"unused.png", test::tinyPng(1, 1)},
                       {"bad.png", "not a png"}};
    const RichBook book = read(recipe);
    EXPECT_EQ(sketch(book.chapters[0].blocks), "PIC:img1\nP| see [pic:img2>#a-x] and [pic:img1] @a-x\n");
    ASSERT_EQ(book.pictures.size(), 2u);
    EXPECT_EQ(book.pictures[0].alt, "a.png");
    EXPECT_EQ(book.pictures[0].width, 3);
}

TEST(EreaderBook, EarlierHeaderCodePagesAndMetadata) {
    EreaderRecipe earlier;
    earlier.earlier = true;
    earlier.title = "Old";
    earlier.text = {"caf\xE9 \\iold\\i", " two"};
    RichBook book = read(earlier);
    EXPECT_EQ(book.description.title, "Old");
    EXPECT_EQ(sketch(book.chapters[0].blocks), "P| caf\xC3\xA9 {i|old} two\n");

    EreaderRecipe utf8;
    utf8.text = {"caf\xC3\xA9"};
    utf8.metadata = {"T\xC3\xADtulo", "Autor"};
    book = read(utf8);
    EXPECT_EQ(book.description.title, "T\xC3\xADtulo");
    EXPECT_EQ(book.description.author, "Autor");
    EXPECT_EQ(sketch(book.chapters[0].blocks), "P| caf\xC3\xA9\n");
    EXPECT_EQ(book.description.identifier, read(utf8).description.identifier);
}

TEST(EreaderBook, EncryptedAndBadBooksAreRefusedWithTheReason) {
    const auto errorOf = [](const std::string& bytes) { return test::errorOf([&] { read(bytes); }); };
    for (const int drm : {260, 272}) {
        EreaderRecipe recipe;
        recipe.compression = drm;
        recipe.text = {"secret"};
        EXPECT_EQ(errorOf(recipe.bytes()), "it is an encrypted eReader book") << drm;
    }
    EreaderRecipe earlier;
    earlier.earlier = true;
    earlier.text = {"x"};
    Bytes drm = earlier.bytes();
    const PalmDatabaseView view(drm);
    drm[view.entry(0).offset + 1] = 5; // version 5
    EXPECT_EQ(errorOf(drm), "it is an eReader book of a version Folidex does not know (5)");

    EXPECT_EQ(errorOf(test::makeDatabase("t", "PNRdPPrs", {"short"})), "its first record holds no eReader header");
    EreaderRecipe recipe;
    recipe.text = {"fine"};
    Bytes bad = recipe.bytes();
    bad[PalmDatabaseView(bad).entry(0).offset + 1] = 7;
    EXPECT_EQ(errorOf(bad), "its text is compressed by a scheme Folidex does not know (7)");
    // A zlib record whose stream breaks off.
    bad = recipe.bytes();
    bad.resize(bad.size() - 3);
    EXPECT_EQ(errorOf(bad), "a compressed record is damaged");
    recipe.text = {};
    EXPECT_EQ(errorOf(recipe.bytes()), "its header names no text records");
}

} // namespace
} // namespace folidex
