// The structure steps of a conversion: reflowed paragraphs, bookmarks from a pattern, names fit for
// the records, and an EPUB's table of contents at its places in the text.
#include "ebook/BookStructure.h"

#include "core/Error.h"
#include "ebook/EpubReader.h"
#include "support/EpubMaker.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex {
namespace {

std::string reflowed(std::string text, bool collapse = false) {
    reflowText(text, nullptr, collapse, "CP1252");
    return text;
}

TEST(Reflow, ParagraphsJoinedVerseAndBreaksKept) {
    const std::string full = "aaaa aaaa aaaa aaaa aaaa aaaa aaaa aaaa"; // 39 characters: the width
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        {"wrapped lines join", full + "\r\n" + full + "\r\nend.\r\n", full + " " + full + " end.\r\n"},
        {"spaces at the join go", full + "   \n" + full, full + " " + full},
        {"blank line ends a paragraph", full + "\n\n" + full, full + "\n\n" + full},
        {"indented line starts one", full + "\n  " + full, full + "\n  " + full},
        {"short sentence end, capital", full + "\nShort.\nNext " + full + "\n" + full,
         full + " Short.\nNext " + full + " " + full},
        {"short but no sentence end joins", full + "\nshort\nnext " + full + "\n" + full,
         full + " short next " + full + " " + full},
        {"a quote closing the sentence", full + "\n\"Go on.\"\n\xABNext " + full + "\n" + full,
         full + " \"Go on.\"\n\xABNext " + full + " " + full},
        {"verse keeps its lines", full + "\n\nshort one\nshort two,\nshort three\n\n" + full,
         full + "\n\nshort one\nshort two,\nshort three\n\n" + full},
        {"collapsed afterwards", full + "\r\n\r\n\r\n" + full + "\r\n" + full, full + "\r" + full + " " + full},
        {"empty", "", ""},
        {"CR line ends", full + "\r" + full, full + " " + full},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reflowed(c.input, std::string(c.what) == "collapsed afterwards"), c.expected) << c.what;
}

TEST(Reflow, BookmarksKeepTheirPlaces) {
    const std::string line = "word word word word word word word word";
    std::string text = line + "\n" + line + "\n\nChapter Two\n" + line + "\n" + line;
    const std::size_t chapter = text.find("Chapter");
    std::vector<Bookmark> marks{{"Two", chapter - 1}, {"end", text.size()}};
    reflowText(text, &marks, true, "CP1252");
    EXPECT_EQ(text, line + " " + line + "\nChapter Two " + line + " " + line);
    finishBookmarks(marks, text, "CP1252");
    ASSERT_EQ(marks.size(), 1u) << "one at the end of the text is none";
    EXPECT_EQ(text.substr(marks[0].offset, 7), "Chapter");
}

TEST(BookmarkPattern, LinesThatMatchNamedByTheLine) {
    const std::string text = "Intro\r\nCHAPTER I.  The  Start\r\nx\r\nChapter 2\rBook Three\nChaptering\n";
    const std::vector<Bookmark> marks = patternBookmarks(text, "^(Chapter|CHAPTER|Book) ", "CP1252");
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0], (Bookmark{"CHAPTER I.  The  Start", 7}));
    EXPECT_EQ(marks[1].name, "Chapter 2");
    EXPECT_EQ(marks[2].name, "Book Three") << "after a line ended by CR alone";
    // The pattern is matched as UTF-8, whatever the code page of the text.
    const std::string russian = "\xC3\xEB\xE0\xE2\xE0 1\n\xF2\xE5\xEA\xF1\xF2\n"; // "Глава 1", "текст" in CP1251
    const std::vector<Bookmark> found =
        patternBookmarks(russian, "^\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0", "CP1251");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].offset, 0u);

    std::vector<Bookmark> names{{"  Long\tname of a chapter  ", 0},
                                {"", 7},
                                {"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 "
                                 "\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB2\xD0\xB0\xD1\x8F",
                                 11}};
    finishBookmarks(names, "Intro\r\nCHAPTER I. The Start\r\n", "UTF-8");
    EXPECT_EQ(names[0].name, "Long name of a "); // 15 bytes
    EXPECT_EQ(names[1].name, "CHAPTER I. The ");
    EXPECT_EQ(names[2].name, "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 \xD0\xBF\xD0\xB5") << "never inside a character";
}

// Patterns come from users: what the matcher cannot take in bounded time and memory is refused by
// name and reason, before any line is matched.
TEST(BookmarkPattern, RefusedWithTheReason) {
    const struct {
        std::string pattern;
        std::string why;
    } cases[] = {
        {"(unclosed", "it is no extended regular expression (missing ): (unclosed)"},
        {"^(a+)+\\1$", "it refers back to a group (\\1)"},
        {"(x{1,30000}){1,30000}", "it repeats too often ({1,30000})"},
        {"x{1,1000}{1,1000}z", "it repeats too often ({1,1000})"},
        {"((a{1,100}){1,100}){1,100}", "it repeats too often ({1,100})"},
        {std::string(257, 'a'), "it is longer than 256 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(patternError(c.pattern).substr(0, c.why.size()), c.why) << c.pattern;
        const std::string error = test::errorOf([&] { patternBookmarks("aaa\n", c.pattern, "CP1252"); });
        EXPECT_NE(error.find("\"" + c.pattern + "\" cannot be used: " + c.why), std::string::npos) << error;
    }
}

TEST(BookmarkPattern, ExtendedSyntaxAsBefore) {
    const std::string text = "Chapter 1\nChapters\nchapter two\n[Note] x\na+b\n  Part\tIII\n\xC3\xA9t\xC3\xA9\n";
    const struct {
        const char* pattern;
        std::vector<std::size_t> lines;
    } cases[] = {
        {"^Chapter [0-9]+$", {0}},
        {"^[Cc]hapter\\>", {0, 2}}, // GNU's word edges
        {"\\<two\\>", {2}},
        {"^\\[Note\\]", {3}},
        {"^[]N[]+", {3}},
        {"a\\+b", {4}},
        {"^[[:space:]]+Part\\s[IVX]{1,4}$", {5}},
        {"^\\w+s$", {1}},
        {"^.{3}$", {4, 6}}, // "été" too: three characters of UTF-8
        {"(a+)+$", {}},
    };
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at + 1 < text.size(); at = text.find('\n', at + 1))
        starts.push_back(at + 1);
    for (const auto& c : cases) {
        std::vector<std::size_t> found;
        for (const Bookmark& m : patternBookmarks(text, c.pattern, "UTF-8"))
            found.push_back(std::find(starts.begin(), starts.end(), m.offset) - starts.begin());
        EXPECT_EQ(found, c.lines) << c.pattern;
    }
    // Matched in time linear in the line: the backtracking matcher took half a minute over this one.
    const std::string line = std::string(100000, 'a') + "b\n";
    EXPECT_TRUE(patternBookmarks(line, "(a+)+$", "CP1252").empty());
    EXPECT_EQ(patternBookmarks(line, "(a+)+b$", "CP1252").size(), 1u);
}

TEST(EpubContents, NavigationOrNcxEntriesAtTheirPlaces) {
    test::TempDir dir;
    const std::string nav = "<html xmlns='http://www.w3.org/1999/xhtml' xmlns:epub='http://www.idpf.org/2007/ops'>"
                            "<body><nav epub:type='landmarks'><ol><li><a href='a.xhtml'>Cover</a></li></ol></nav>"
                            "<nav epub:type='toc'><ol><li><a href='a.xhtml'>One &amp; all</a></li>"
                            "<li><a href='b.xhtml#two'>Two</a><ol><li><a href='b.xhtml#gone'>Gone</a></li></ol></li>"
                            "<li><a href='missing.xhtml'>Missing</a></li></ol></nav></body></html>";
    test::writeZip(dir.file("n.epub"),
                   {{"mimetype", "application/epub+zip"},
                    {"META-INF/container.xml", "<container><rootfiles><rootfile full-path='p.opf' "
                                               "media-type='application/oebps-package+xml'/></rootfiles></container>"},
                    {"p.opf", "<package><manifest><item id='n' href='nav.xhtml' properties='nav' "
                              "media-type='application/xhtml+xml'/><item id='a' href='a.xhtml' "
                              "media-type='application/xhtml+xml'/><item id='b' href='b.xhtml' "
                              "media-type='application/xhtml+xml'/></manifest><spine><itemref idref='a'/>"
                              "<itemref idref='b'/></spine></package>"},
                    {"nav.xhtml", nav},
                    {"a.xhtml", test::xhtmlDocument("<p>first</p>")},
                    {"b.xhtml", test::xhtmlDocument("<p>before</p><h2 id='two'>Two</h2><p>after</p>")}});
    const EpubBook book = readEpub(test::readAll(dir.file("n.epub")), dir.file("n.epub"));
    ASSERT_EQ(book.contents.size(), 3u);
    EXPECT_EQ(book.contents[0].name, "One & all");
    EXPECT_EQ(book.contents[0].offset, 0u);
    EXPECT_EQ(book.contents[1].name, "Two");
    EXPECT_EQ(book.text.substr(book.contents[1].offset, 4), "<h2>");
    EXPECT_EQ(book.contents[2].name, "Gone") << "an id that is not there: its document's start";
    EXPECT_EQ(book.text.substr(book.contents[2].offset, 3), "<p>");
}

} // namespace
} // namespace folidex
