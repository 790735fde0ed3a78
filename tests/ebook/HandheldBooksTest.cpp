// E-books made as zTXT and Plucker books by the e-book task, read back by our readers and by
// calibre's.
#include "books/PluckerBook.h"
#include "books/ZtxtBook.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "ebook/MakeEbooks.h"
#include "platform/CodePage.h"
#include "platform/Pictures.h"
#include "support/CliRun.h"
#include "support/EpubMaker.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

namespace folidex {
namespace {

using test::readAll;

// The words of calibre's text, its HTML pipeline's one change undone: "..." it makes an ellipsis.
std::vector<std::string> calibreWords(std::string text) {
    for (std::size_t at; (at = text.find("\u2026")) != std::string::npos;)
        text.replace(at, 3, "...");
    return cli::wordsOf(text);
}

class HandheldBooks : public ::testing::Test {
protected:
    test::TempDir dir;
    test::RecordingHost host;
    EbookRequest request;
    std::string source;

    void SetUp() override {
        request.setup = test::windowSetup();
        request.setup.codePage = "CP1252";
        // A text whose chapters the pattern finds.
        std::string text;
        for (int c = 1; c <= 3; ++c) {
            text += "CHAPTER " + std::to_string(c) + ". The part of the story told " + std::to_string(c) + "\r\n\r\n";
            text += test::proseText().substr(static_cast<std::size_t>(c) * 20'000, 20'000) + "\r\n\r\n";
        }
        source = dir.write("story.txt", text);
        request.sources = {source};
        request.options.conversion.bookmarks = BookmarkSource::Pattern;
        request.options.conversion.bookmarkPattern = "^CHAPTER [0-9]+";
    }

    Bytes make(EbookFormat format) {
        request.options.conversion.format = format;
        const TaskReport report = makeEbooks(request, host);
        EXPECT_TRUE(test::problems(report).empty());
        Bytes book = readAll(dir.file("story_txt.PDB"));
        // Kept for a look in the outside readers (FBReader) where asked.
        if (const char* keep = std::getenv("FOLIDEX_KEEP_BOOKS"))
            test::writeAll(std::string(keep) + "/story." + std::string(choiceWord(format)) + ".pdb", book);
        return book;
    }
};

TEST_F(HandheldBooks, ZtxtHoldsTheDocBooksTextAndLongerBookmarksAndCalibreReadsIt) {
    const Bytes doc = make(EbookFormat::Doc);
    const PalmDatabaseView docView(doc);
    const Bytes ztxt = make(EbookFormat::Ztxt);
    const PalmDatabaseView view(ztxt);
    EXPECT_EQ(view.header().typeText() + view.header().creatorText(), "zTXTGPlm");
    EXPECT_EQ(view.header().title(), docView.header().title());
    const Book book = readZtxtBook(view);
    EXPECT_EQ(book.text, DecodeDocBook(doc));
    // The same places as the DOC book's bookmarks, their names up to 19 bytes instead of 15.
    const std::vector<Bookmark> docMarks = readDocBookmarks(docView);
    ASSERT_EQ(book.bookmarks.size(), 3u);
    ASSERT_EQ(docMarks.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(book.bookmarks[i].offset, docMarks[i].offset);
        EXPECT_EQ(book.bookmarks[i].name, "CHAPTER " + std::to_string(i + 1) + ". The part");
    }
    EXPECT_LT(ztxt.size(), doc.size() * 8 / 10);

    if (!cli::have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    // calibre guesses a zTXT book's code page (CP1250 for this one) unless told.
    const ProcessResult read =
        cli::runTool("ebook-convert", {dir.file("story_txt.PDB"), dir.file("calibre.txt"), "--input-encoding=cp1252"});
    ASSERT_TRUE(read.succeeded()) << read.output;
    EXPECT_EQ(calibreWords(readAll(dir.file("calibre.txt"))), cli::wordsOf(fromCodePage(book.text, "CP1252")));
}

TEST_F(HandheldBooks, PluckerOfATextHasItsChaptersAsPagesAndCalibreReadsTheWords) {
    const Bytes plucker = make(EbookFormat::Plucker);
    const PalmDatabaseView view(plucker);
    EXPECT_EQ(view.header().typeText() + view.header().creatorText(), "DataPlkr");
    EXPECT_EQ(ByteReader(view.record(1)).u16(0), 2); // the home page

    if (!cli::have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    const ProcessResult read = cli::runTool("ebook-convert", {dir.file("story_txt.PDB"), dir.file("calibre.txt")});
    ASSERT_TRUE(read.succeeded()) << read.output;
    // calibre shows the bytes after the viewer's Unicode functions as Latin-1, whatever the book's
    // character set: CP1252's quotes come out as C1 controls, which say which bytes it read.
    const std::vector<std::string> words =
        calibreWords(fromCodePage(toCodePage(readAll(dir.file("calibre.txt")), "ISO-8859-1"), "CP1252"));
    const std::vector<std::string> docWords =
        cli::wordsOf(fromCodePage(DecodeDocBook(make(EbookFormat::Doc)), "CP1252"));
    // The home page first: the title and the chapters' names; then every word of the text.
    ASSERT_GE(words.size(), docWords.size());
    EXPECT_EQ(std::vector<std::string>(words.end() - static_cast<std::ptrdiff_t>(docWords.size()), words.end()),
              docWords);
    std::string home;
    for (auto w = words.begin(); w != words.end() - static_cast<std::ptrdiff_t>(docWords.size()); ++w)
        home += *w + " ";
    // (The title is the first line's, without its spaces, cut to 28 bytes.)
    EXPECT_EQ(home, "CHAPTER1.Thepartofthestoryto CHAPTER 1. The part of the story told 1 CHAPTER 2. The part of the "
                    "story told 2 CHAPTER 3. The part of the story told 3 ");
}

TEST_F(HandheldBooks, ABookOfAnyKindTheTaskMakesIsReplacedAndOnlyThat) {
    make(EbookFormat::Doc);
    make(EbookFormat::Ztxt);
    EXPECT_EQ(readAll(dir.file("story_txt.PDB")).substr(60, 8), "zTXTGPlm");
    make(EbookFormat::Plucker);
    EXPECT_EQ(readAll(dir.file("story_txt.PDB")).substr(60, 8), "DataPlkr");
    // Into a folder: a numbered name beside the book already there, as for DOC.
    const std::string folder = dir.path() + "out/";
    dir.write("out/story_txt.PDB", "not a book");
    request.options.destination = {DestinationKind::IntoFolder, folder};
    make(EbookFormat::Ztxt);
    EXPECT_EQ(readAll(folder + "story_txt1.PDB").substr(60, 8), "zTXTGPlm");
    EXPECT_EQ(readAll(folder + "story_txt.PDB"), "not a book");
}

} // namespace
} // namespace folidex

namespace folidex {
namespace {

// An EPUB book of two chapters: emphasis, a link from the first to an anchor of the second, a table,
// a picture larger than the handheld's screen and a small one.
std::string writeSampleEpub(const test::TempDir& dir) {
    const std::string path = dir.file("sample.epub");
    RgbaImage big{480, 360, {}};
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x)
            big.pixels.insert(big.pixels.end(),
                              {static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y / 2), 90, 255});
    RgbaImage small{48, 32, std::vector<std::uint8_t>(48 * 32 * 4, 200)};
    test::writeEpub(
        path, "The Sample",
        {{"one.xhtml", "<h1>The first chapter</h1><p>Some <em>emphasised</em> and <strong>strong</strong> words, "
                       "and <a href=\"two.xhtml#later\">a link to the second</a>.</p>"
                       "<p><img src=\"images/big.png\" alt=\"a big picture\"/></p>"
                       "<table><tr><th>Name</th><th>Count</th></tr><tr><td>apples</td><td>three</td></tr></table>"},
         {"two.xhtml", "<h1>The second chapter</h1><p>Words before.</p><p id=\"later\">The place the link "
                       "leads to, beside <img src=\"images/small.png\" alt=\"small\"/> a small picture.</p>"}},
        {{"OEBPS/images/big.png", encodePng(big)}, {"OEBPS/images/small.png", encodePng(small)}});
    return path;
}

TEST(HandheldBooksFromEpub, PluckerKeepsChaptersStylesLinksTablesAndPicturesForBothReaders) {
    test::TempDir dir;
    test::RecordingHost host;
    EbookRequest request;
    request.setup = test::windowSetup();
    request.setup.codePage = "CP1252";
    request.sources = {writeSampleEpub(dir)};
    request.options.conversion.format = EbookFormat::Plucker;
    const TaskReport report = makeEbooks(request, host);
    ASSERT_TRUE(test::problems(report).empty()) << test::problems(report).front();
    const std::string book = dir.file("sample_epub.PDB");
    if (const char* keep = std::getenv("FOLIDEX_KEEP_BOOKS"))
        test::writeAll(std::string(keep) + "/sample-epub.plucker.pdb", readAll(book));
    const Bytes bytes = readAll(book);
    const PalmDatabaseView view(bytes);
    EXPECT_EQ(view.header().typeText() + view.header().creatorText(), "DataPlkr");
    EXPECT_EQ(view.header().title(), "The Sample");

    // Our Plucker reader: the home page, the two chapters with their styles, the link to the
    // anchor's paragraph, the table's rows, the pictures at the screen's size and the big one's full
    // size.
    RichBook ours;
    readPluckerBook(view, ours);
    ASSERT_GE(ours.chapters.size(), 3u);
    std::string all;
    std::map<std::string, std::uint16_t> styled;
    std::vector<std::string> links;
    for (const RichChapter& c : ours.chapters)
        for (const Block& b : c.blocks)
            for (const Inline& i : b.inlines) {
                all += i.text;
                if (i.style)
                    styled[i.text] = i.style;
                if (!i.link.empty())
                    links.push_back(i.text + " " + i.link);
            }
    for (const char* words : {"Some emphasised and strong words, and a link to the second.", "Name | Count",
                              "apples | three", "The place the link leads to, beside  a small picture."})
        EXPECT_NE(all.find(words), std::string::npos) << words << "\n" << all;
    EXPECT_EQ(styled["emphasised"], inline_style::Italic);
    EXPECT_EQ(styled["strong"], inline_style::Bold);
    ASSERT_EQ(ours.pictures.size(), 3u);
    EXPECT_EQ(std::make_pair(ours.pictures[0].width, ours.pictures[0].height), std::make_pair(160, 120));
    EXPECT_EQ(std::make_pair(ours.pictures[1].width, ours.pictures[1].height), std::make_pair(48, 32));
    EXPECT_EQ(std::make_pair(ours.pictures[2].width, ours.pictures[2].height), std::make_pair(320, 240));
    // The link leads to the paragraph the anchor is in.
    const auto link = std::find_if(links.begin(), links.end(),
                                   [](const std::string& l) { return l.starts_with("a link to the second #"); });
    ASSERT_NE(link, links.end());
    const std::string target = link->substr(link->find('#') + 1);
    bool found = false;
    for (const RichChapter& c : ours.chapters)
        for (const Block& b : c.blocks)
            if (b.id == target)
                found = !b.inlines.empty() && b.inlines.front().text.starts_with("The place the link leads to");
    EXPECT_TRUE(found) << target;

    if (!cli::have("ebook-convert"))
        GTEST_SKIP() << "calibre's ebook-convert is not installed";
    const ProcessResult read = cli::runTool("ebook-convert", {book, dir.file("calibre.txt")});
    ASSERT_TRUE(read.succeeded()) << read.output;
    const std::string text = readAll(dir.file("calibre.txt"));
    for (const char* words : {"The first chapter", "Some emphasised and strong words, and a link to the second.",
                              "Name | Count", "apples | three", "The second chapter", "Words before.",
                              "The place the link leads to, beside", "a small picture."})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    // The two pictures the pages show, each an image of calibre's book (the big one's full size is
    // behind a link, no image of a page). calibre writes every Plucker picture as an empty file ("Image
    // is empty"), its makers' too: their places are what it shows.
    const ProcessResult html = cli::runTool("ebook-convert", {book, dir.file("calibre.htmlz")});
    ASSERT_TRUE(html.succeeded()) << html.output;
    const ProcessResult listed = cli::runTool("unzip", {"-l", dir.file("calibre.htmlz")});
    std::size_t pictures = 0;
    for (std::size_t at = 0; (at = listed.output.find("images/0", at)) != std::string::npos; ++at)
        ++pictures;
    EXPECT_EQ(pictures, 2u) << listed.output;
}

} // namespace
} // namespace folidex

namespace folidex {
namespace {

// A document through the word processor's HTML page: its headings and emphasis in the Plucker book.
TEST(HandheldBooksFromDocuments, PluckerKeepsADocumentsHeadingsAndStyles) {
    if (!cli::have("pandoc") || !cli::have("soffice"))
        GTEST_SKIP() << "pandoc or LibreOffice is not installed";
    test::TempDir dir;
    const std::string markdown =
        dir.write("doc.md", "# The opening\n\nPlain and **bold** words.\n\n# The close\n\nLast *words*.\n");
    ASSERT_TRUE(cli::runTool("pandoc", {markdown, "-o", dir.file("doc.docx")}).succeeded());
    test::RecordingHost host;
    EbookRequest request;
    request.setup = test::windowSetup();
    request.setup.codePage = "CP1252";
    request.sources = {dir.file("doc.docx")};
    request.options.conversion.format = EbookFormat::Plucker;
    const TaskReport report = makeEbooks(request, host);
    ASSERT_TRUE(test::problems(report).empty()) << test::problems(report).front();
    const Bytes bytes = readAll(dir.file("doc_docx.PDB"));
    RichBook book;
    readPluckerBook(PalmDatabaseView(bytes), book);
    std::vector<std::string> headings;
    std::map<std::string, std::uint16_t> styled;
    for (const RichChapter& c : book.chapters)
        for (const Block& b : c.blocks)
            for (const Inline& i : b.inlines) {
                if (b.kind == Block::Kind::Heading && c.id != book.chapters.front().id)
                    headings.push_back(i.text);
                if (i.style)
                    styled[i.text] = i.style;
            }
    EXPECT_EQ(headings, (std::vector<std::string>{"The opening", "The close"}));
    EXPECT_EQ(styled["bold"], inline_style::Bold);
    EXPECT_EQ(styled["words"], inline_style::Italic);
}

} // namespace
} // namespace folidex

namespace folidex {
namespace {

// Base64 of bytes, for a FictionBook's binary.
std::string base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        unsigned v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[v >> (18 - 6 * k) & 63] : '=';
    }
    return out;
}

TEST(HandheldBooksFromFictionBook, PluckerHasItsSectionsStylesNoteLinkAndPicture) {
    test::TempDir dir;
    RgbaImage red{20, 10, {}};
    for (int i = 0; i < 200; ++i)
        red.pixels.insert(red.pixels.end(), {220, 20, 20, 255});
    const std::string fb2 =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\" xmlns:l=\"http://www.w3.org/1999/xlink\">"
        "<description><title-info><author><first-name>Anna</first-name><last-name>Teller</last-name></author>"
        "<book-title>A Tale</book-title><lang>en</lang></title-info></description>"
        "<body><section><title><p>Part one</p></title><p>It <emphasis>began</emphasis> with a "
        "<strong>note</strong><a l:href=\"#n1\" type=\"note\">1</a>.</p><image l:href=\"#red.png\"/></section>"
        "<section><title><p>Part two</p></title><p>It ended.</p></section></body>"
        "<body name=\"notes\"><section id=\"n1\"><p>The note itself.</p></section></body>"
        "<binary id=\"red.png\" content-type=\"image/png\">" +
        base64(encodePng(red)) + "</binary></FictionBook>";
    test::RecordingHost host;
    EbookRequest request;
    request.setup = test::windowSetup();
    request.setup.codePage = "CP1252";
    request.sources = {dir.write("tale.fb2", fb2)};
    request.options.conversion.format = EbookFormat::Plucker;
    const TaskReport report = makeEbooks(request, host);
    ASSERT_TRUE(test::problems(report).empty()) << test::problems(report).front();
    const Bytes bytes = readAll(dir.file("tale_fb2.PDB"));
    const PalmDatabaseView view(bytes);
    EXPECT_EQ(view.header().title(), "A Tale");
    RichBook book;
    readPluckerBook(view, book);
    EXPECT_EQ(book.description.author, "Anna Teller");
    std::vector<std::string> titles;
    std::string text;
    std::map<std::string, std::uint16_t> styled;
    std::string noteLink;
    for (const RichChapter& c : book.chapters) {
        titles.push_back(c.title);
        for (const Block& b : c.blocks)
            for (const Inline& i : b.inlines) {
                text += i.text;
                if (i.style)
                    styled[i.text] = i.style;
                if (i.text == "1")
                    noteLink = i.link;
            }
    }
    // The home page, the two parts, the notes.
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(titles.begin() + 1, titles.begin() + 3),
              (std::vector<std::string>{"Part one", "Part two"}));
    EXPECT_NE(text.find("It began with a note1."), std::string::npos) << text;
    EXPECT_NE(text.find("The note itself."), std::string::npos) << text;
    EXPECT_EQ(styled["began"], inline_style::Italic);
    EXPECT_EQ(styled["note"], inline_style::Bold);
    EXPECT_FALSE(noteLink.empty());
    ASSERT_EQ(book.pictures.size(), 1u);
    EXPECT_EQ(std::make_pair(book.pictures[0].width, book.pictures[0].height), std::make_pair(20, 10));
}

} // namespace
} // namespace folidex
