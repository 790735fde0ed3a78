// The character pass: line breaks, tabs, spaces, trim, tags, scripts, entities, the HTML title.
#include "ebook/CharacterPass.h"

#include "ebook/EntityTable.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace folidex {
namespace {

using test::hexBytes;
using test::toHex;

// Feeds small inputs through the character pass and compares both the text and the title it
// leaves. A table row holds an input, a function that adjusts fresh options, and the expected
// results; runCases sends it through filterText and then filterTextInPlace, so both ways of
// writing must agree. The tests after the tables cover what rows cannot express: bookmarks carried
// in a PassStructure and settled once the text is complete, and when output may share the buffer
// being read. The last test checks the entity table that the pass looks names up in.
struct PassCase {
    const char* name;
    // A std::string with its own length, so that a row can hold NUL bytes.
    std::string input;
    std::function<void(ConversionOptions&)> set;
    std::string expected;
    std::string title = ""; // the title the pass leaves
};

std::string filter(const std::string& input, const ConversionOptions& o, std::string& title) {
    return filterText(input, o, standardEntityTable(), title);
}

void runCases(const std::vector<PassCase>& cases) {
    for (const PassCase& c : cases) {
        // New options for each row, since a setting left over from the row before would change the
        // result.
        ConversionOptions o;
        if (c.set)
            c.set(o);
        std::string title;
        const std::string got = filter(c.input, o, title);
        // Compared as hex, so that a failure shows control bytes and bytes above 0x7F readably.
        EXPECT_EQ(toHex(got), toHex(c.expected)) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
        // Over its own buffer the pass gives the same.
        std::string inPlace = c.input;
        // A second title of its own, so that the run in place cannot pass on what the first run
        // left.
        std::string title2;
        filterTextInPlace(inPlace, o, standardEntityTable(), title2);
        EXPECT_EQ(toHex(inPlace), toHex(c.expected)) << c.name << " (in place)";
        EXPECT_EQ(title2, c.title) << c.name << " (in place)";
    }
}

const auto none = [](ConversionOptions&) {};

// Removal comes first, then translation, and collapsing works on what they leave. Of a run of
// breaks the first is written: CR LF with nothing removed gives CR, and with CR turned to LF it
// gives one LF. A run at the very start still leaves one break. Trailing trim acts at a CR even
// when that CR is removed, so "a", two spaces, CR, "b" gives "ab".
TEST(CharacterPass, LineBreaksTabsSpacesAndTrim) {
    // Start values unless set: remove CR, no translation, single line breaks ignored.
    runCases({
        {"CR LF pairs and blank lines collapse", "a\r\nb\r\n\r\nc", none, "a\nb\nc"},
        {"remove none, ignore single: LF after CR collapses", "a\r\nb",
         [](auto& o) { o.removeLineBreaks = LineBreakRemoval::None; }, "a\rb"},
        {"remove none, keep singles: pairs stay", "a\r\nb\r\n\r\nc",
         [](auto& o) {
             // Both settings are needed to keep a pair whole: with removal off alone, the LF after
             // the CR is still collapsed, as the row before shows.
             o.removeLineBreaks = LineBreakRemoval::None;
             o.ignoreSingleLineBreaks = false;
         },
         "a\r\nb\r\n\r\nc"},
        {"remove both", "a\r\nb", [](auto& o) { o.removeLineBreaks = LineBreakRemoval::Both; }, "ab"},
        {"remove LF keeps CR", "a\r\nb\nc", [](auto& o) { o.removeLineBreaks = LineBreakRemoval::LineFeeds; }, "a\rbc"},
        {"remove CR then LF to CR", "a\r\nb",
         [](auto& o) { o.translateLineBreaks = LineBreakTranslation::LineFeedToCarriageReturn; }, "a\rb"},
        {"CR to LF, keep singles", "a\r\nb",
         [](auto& o) {
             o.removeLineBreaks = LineBreakRemoval::None;
             o.translateLineBreaks = LineBreakTranslation::CarriageReturnToLineFeed;
             // Needed to see both breaks: the translated CR and the LF beside it would otherwise
             // count as one run and leave a single LF.
             o.ignoreSingleLineBreaks = false;
         },
         "a\n\nb"},
        {"CR to LF, ignore singles", "a\r\nb",
         [](auto& o) {
             o.removeLineBreaks = LineBreakRemoval::None;
             o.translateLineBreaks = LineBreakTranslation::CarriageReturnToLineFeed;
         },
         "a\nb"},
        {"leading line break is written", "\n\nx", none, "\nx"},
        {"tab to two LF is not collapsed", "a\tb",
         [](auto& o) {
             // The breaks made from one tab are written together and do not collapse among
             // themselves, but a break that follows them does, as the next row shows.
             o.tabs = TabHandling::LineBreaks;
             o.lineBreaksPerTab = 2;
         },
         "a\n\nb"},
        {"LF after tab LF collapses", "a\t\nb", [](auto& o) { o.tabs = TabHandling::LineBreaks; }, "a\nb"},
        {"tab spaces survive remove-all-spaces", "a\tb c",
         [](auto& o) {
             // Removing all spaces concerns those of the input; the five made from the tab stay
             // while the one between b and c goes.
             o.tabs = TabHandling::Spaces;
             o.spacesPerTab = 5;
             o.removeAllSpaces = true;
         },
         "a     bc"},
        {"tab kept", "a\tb", none, "a\tb"},
        {"remove all spaces", " a b  c ", [](auto& o) { o.removeAllSpaces = true; }, "abc"},
        {"trim both, no final line break", "  a  \r\n  b  ", [](auto& o) { o.trim = SpaceTrim::Both; }, "a\nb  "},
        {"trim left, only spaces after the break", "a\r\n   ", [](auto& o) { o.trim = SpaceTrim::Leading; }, "a\n"},
        {"trim right cuts a lone space", " \nx", [](auto& o) { o.trim = SpaceTrim::Trailing; }, "\nx"},
        {"trim right runs for a dropped CR", "a  \rb", [](auto& o) { o.trim = SpaceTrim::Trailing; }, "ab"},
        {"trim counts only 0x20", "a\t \nb", [](auto& o) { o.trim = SpaceTrim::Trailing; }, "a\t\nb"},
        {"trim left skips leading spaces of the input", "   a", [](auto& o) { o.trim = SpaceTrim::Leading; }, "a"},
        {"trim right keeps leading spaces", "   a", [](auto& o) { o.trim = SpaceTrim::Trailing; }, "   a"},
        {"NUL dropped", std::string("a\0b\0", 4), none, "ab"},
        {"double-byte text intact", hexBytes("B0 A1 0D 0A C4 E3 A4 40"), none, hexBytes("B0 A1 0A C4 E3 A4 40")},
        {"empty input", "", none, ""},
    });
}

// A name must match exactly, case included, and end in a semicolon. Replacements go to the output
// without being read again, which is why &amp;lt; gives &lt; and no bare <, and why the space from
// &nbsp; outlives the removal of spaces. When a name fails, its bytes are read again as ordinary
// text, so a CR LF inside it is still collapsed.
TEST(CharacterPass, Entities) {
    runCases({
        {"amp", "a &amp; b", none, "a & b"},
        {"upper case name stays", "&AMP;", none, "&AMP;"},
        {"numeric stays", "&#169;", none, "&#169;"},
        {"no semicolon stays", "&nbspx", none, "&nbspx"},
        {"middot", "&middot;", none, "."},
        {"pound is 0x80", "&pound;", none, "\x80"},
        {"six-byte name", "&frac12;", none, "1/2"},
        {"unknown stays", "&euro;", none, "&euro;"},
        {"seven bytes before ; stays", "&frac12x;", none, "&frac12x;"},
        {"replacement never starts a tag", "&lt;b&gt;", [](auto& o) { o.isHtml = true; }, "<b>"},
        {"escaped amp then lt;", "&amp;lt;", none, "&lt;"},
        {"nbsp survives remove-all-spaces", "a&nbsp;b c", [](auto& o) { o.removeAllSpaces = true; }, "a bc"},
        {"entities off", "a &amp; b", [](auto& o) { o.convertHtmlEntities = false; }, "a &amp; b"},
        {"& at the end", "a&", none, "a&"},
        {"empty name", "&;", none, "&;"},
        {"collected bytes read again", "&a\r\nb;", none, "&a\nb;"},
        {"all 21", "&quot;&trade;&shy;&macr;&laquo;&raquo;&frac14;&frac34;&rsquo;&rdquo;&lsquo;&ldquo;&ordm;&copy;",
         none, "\"(TM)--<<>>1/43/4'\"'\"'(c)"},
    });
}

TEST(CharacterPass, HtmlReferences) {
    // In HTML every reference a browser knows is read; the table's own names keep their replacements;
    // characters the code page lacks take their closest form, else "?".
    const auto html = [](ConversionOptions& o) { o.isHtml = true; };
    runCases({
        {"named", "&eacute;&egrave;&szlig;&Auml;", html, hexBytes("E9 E8 DF C4")},
        {"numeric", "&#233;&#x00FC;&#X41;&#8364;", html, hexBytes("E9 FC 41 80")},
        {"without semicolon", "&#233x &copy 2020 &eacutex", html, "\xE9x (c) 2020 \xE9x"},
        {"the table keeps its own", "&amp;&lt;&nbsp;&trade;&pound;&middot;&copy;", html, "&< (TM)\x80.(c)"},
        {"closest form", "&mdash;&ndash;&hellip;&rsquo;&#x2212;&alpha;", html, "\x97\x96\x85'-?"},
        {"windows-1252 numbers and bad ones", "&#150;&#0;&#xD800;&#x110000;", html, "\x96???"},
        {"not references", "& &; &# &#x; &unknown; AT&T", html, "& &; &# &#x; &unknown; AT&T"},
        {"longest name", "&notin; &notit;", html, "? \xACit;"},
        {"a decoded < opens no tag", "&lt;b&gt;x", html, "<b>x"},
        {"two characters", "&fjlig;", html, "fj"},
        {"plain text keeps the table alone", "&eacute;&#233;&amp;", none, "&eacute;&#233;&"},
    });
}

TEST(CharacterPass, Tags) {
    // A < before a space, a digit or the end of the input is text. Inside a tag a quoted > does
    // not close it, and a script runs until an end tag of exactly its name, or to the end of the
    // input if there is none. The break for a block end is held back until more text follows, so
    // none trails, and it collapses with breaks already in the source.
    const auto html = [](ConversionOptions& o) { o.isHtml = true; };
    runCases({
        {"tags removed", "<p>Hello</p>", html, "Hello"},
        {"script dropped", "<SCRIPT type=x>a<b</Script>rest", html, "rest"},
        {"style dropped", "<style>p{}</style>x", html, "x"},
        {"script name then line break is a script", "<script\n>t</script>x", html, "x"},
        {"empty script written as one tag", "<script src='a.js'/>text", html, "text"},
        {"end tag needs its name to end", "<script>a</scripts>b</script>c", html, "c"},
        {"unclosed script swallows the rest", "a<script>x<p>y", html, "a"},
        {"comment ends at -->", "a<!-- a > b -->b", html, "ab"},
        {"doctype and processing instruction", "<?xml version='1.0'?><!DOCTYPE html>x", html, "x"},
        {"< that opens no tag is text", "a < b, c<3, ab<", html, "a < b, c<3, ab<"},
        {"quoted > inside a tag", "<a title=\"x > y\" href='>'>link</a>", html, "link"},
        {"tags kept", "<p>Hi</p>",
         [](auto& o) {
             o.isHtml = true;
             // With the tags kept, the closing p adds no line break of its own; the markup passes
             // through unchanged.
             o.removeHtmlTags = false;
         },
         "<p>Hi</p>"},
        {"not HTML: < is text", "a<b>c", none, "a<b>c"},
        {"& inside a dropped tag is not read", "<a href='x&amp;y'>z", html, "z"},
        {"line breaks of the source stay", "<p>a</p>\r\n<p>b</p>", html, "a\nb"},
        {"br and block ends end lines", "link.<br>Line<ul><li>one</li><li>Second</li></ul>after", html,
         "link.\nLine\none\nSecond\nafter"},
        {"two br give a blank line", "a<br><br>b",
         [](auto& o) {
             o.isHtml = true;
             // With single breaks ignored the two would collapse into one, so this setting is what
             // shows that each br writes its own.
             o.ignoreSingleLineBreaks = false;
         },
         "a\n\nb"},
        {"no break at the start or the end", "<div><p>x</p></div>", html, "x"},
        {"cells apart", "<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>", html, "a b\nc"},
        {"with LF removed a block ends with CR", "<p>a</p><p>b</p>",
         [](auto& o) {
             o.isHtml = true;
             // The break written for a block end obeys the removal setting: with LF ruled out, CR
             // takes its place.
             o.removeLineBreaks = LineBreakRemoval::LineFeeds;
         },
         "a\rb"},
        {"with both removed words stay apart", "<p>a</p><p>b</p>",
         [](auto& o) {
             o.isHtml = true;
             // Neither break may be written here, so a space stands in; without it the two
             // paragraphs would run together as "ab".
             o.removeLineBreaks = LineBreakRemoval::Both;
         },
         "a b"},
        {"trimmed around a block end", "<p>a  </p>  b",
         [](auto& o) {
             o.isHtml = true;
             // The break comes from the tag alone, yet the trim treats it like one in the source:
             // the spaces before it and after it both go.
             o.trim = SpaceTrim::Both;
         },
         "a\nb"},
    });
}

TEST(CharacterPass, HtmlTitle) {
    // Title bytes up to 0x21 are passed over, which drops spaces, tabs and the exclamation mark.
    // An unclosed title counts from 17 bytes on: the tag takes 7, so nine letters make 16 and give
    // none, ten make 17 and are taken. An empty title does not stop a later one from being used.
    // White space alone between head elements is dropped, but it stays in front of real text
    // there.
    const auto html = [](ConversionOptions& o) { o.isHtml = true; };
    runCases({
        {"title taken, not text", "<TITLE>My Book</TITLE><body>x</body>", html, "x", "MyBook"},
        {"title decoded", "<title>Caf&eacute;&amp;Cr&egrave;me</title><p>x</p>", html, "x", "Caf\xE9&Cr\xE8me"},
        {"head is not text",
         "<html><head><title>T</title><style>b{}</style><script>s()</script></head>"
         "<body>text</body></html>",
         html, "text", "T"},
        {"indentation between head elements is no text",
         "<!DOCTYPE html>\n<html>\n<head>\n\t<meta charset=\"utf-8\"/>\n\t<title></title>\n</head>\n<body><h1>A</h1>\n"
         "<p>b</p>\n</body>\n</html>\n<html>\n<head>\n\t<meta charset=\"utf-8\"/>\n</head><body><p>c</p></body>",
         html, "A\nb\nc"},
        {"text inside a head stays", "<head>\n\tstray\n</head><p>x</p>", html, "\tstray\nx"},
        {"title kept with tags kept", "<title>T</title> and more text",
         [](auto& o) {
             o.isHtml = true;
             // Keeping the tags does not stop the title from being collected, so the same letters
             // end up in both the text and the title.
             o.removeHtmlTags = false;
         },
         "<title>T</title> and more text", "T"},
        {"16 bytes: no title", "<title>abcdefghi", html, "", ""},
        {"17 bytes: title", "<title>abcdefghij", html, "", "abcdefghij"},
        {"empty first title, later one taken", "<title></title><p>x</p><title>Two</title>...", html, "x\n...", "Two"},
        {"no title with automatic title off", "<title>My Book</title><body>",
         [](auto& o) {
             o.isHtml = true;
             // This stops only the collecting. The content of the title element is still left out
             // of the text.
             o.titleFromText = false;
         },
         "", ""},
        {"title bytes up to 0x21 and ! passed over", "<title>A!B\tC D</title>xxxxxxx", html, "xxxxxxx", "ABCD"},
    });
}

TEST(CharacterPass, HeadingsAndCarriedBookmarks) {
    ConversionOptions o;
    o.isHtml = true;
    PassStructure structure;
    structure.codePage = "CP1252";
    structure.headings = true;
    std::vector<Bookmark> marks;
    // The pass adds the headings it finds to this vector through the pointer, so the vector has to
    // outlive the call.
    structure.bookmarks = &marks;
    std::string title;
    // Four headings, two bookmarks: an h4 is not marked, and the empty h3 has no text to be named
    // by. The h2 opens with a line break and two spaces, which must not become part of its name.
    const std::string input = "<h1>Part &amp; One</h1><p>a</p><h2 id=x>\n  Two\n</h2>b<h4>not</h4><h3></h3>";
    const std::string text = filterText(input, o, standardEntityTable(), title, &structure);
    EXPECT_EQ(text, "Part & One\na\n  Two\nb\nnot"); // the source's own line breaks stay
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0], (Bookmark{"Part & One", 0}));
    EXPECT_EQ(marks[1].name, "Two");
    // Settling needs the finished text, because the mark has to move past the white space that
    // opens the heading and rest on the T.
    settleBookmarks(marks, text);
    EXPECT_EQ(text.substr(marks[1].offset, 3), "Two");

    // Bookmarks placed in the input land at the same place in the text, however the bytes before
    // them changed, also over the pass's own buffer.
    const std::string source = "<p>x &eacute;</p>\r\n<h2>Chapter</h2>\r\n<p>y</p>";
    for (const bool inPlace : {false, true}) {
        // Built anew for each round, since the pass rewrites the offsets it is given. The first
        // mark starts on a tag that disappears, so it has to land on the text after it: <h2>
        // stands at 19 in the source, and Chapter at 4 in the output, after x, a space, one byte
        // for the é and a line break. The y goes from 40 to 12.
        std::vector<Bookmark> carried{{"c", source.find("<h2>")}, {"y", source.find("y")}};
        PassStructure s2;
        s2.bookmarks = &carried;
        std::string t2;
        std::string out = source;
        if (inPlace)
            filterTextInPlace(out, o, standardEntityTable(), t2, &s2);
        else
            out = filterText(source, o, standardEntityTable(), t2, &s2);
        settleBookmarks(carried, out);
        ASSERT_EQ(carried.size(), 2u);
        EXPECT_EQ(out.substr(carried[0].offset, 7), "Chapter");
        EXPECT_EQ(out.substr(carried[1].offset), "y");
    }
}

TEST(CharacterPass, InPlaceOnlyWhenTheOutputCannotOvertakeTheReading) {
    ConversionOptions o;
    EXPECT_TRUE(canFilterInPlace(o, standardEntityTable()));
    o.tabs = TabHandling::Spaces;
    // One tab byte can become many spaces, so writing could pass the place being read and destroy
    // input not yet seen.
    EXPECT_FALSE(canFilterInPlace(o, standardEntityTable()));
    o.tabs = TabHandling::Keep;
    EntityTable longer;
    // The reference &x; is three bytes and its replacement four, the smallest case in which an
    // entity makes the text longer.
    longer.add("x", "four");
    EXPECT_FALSE(canFilterInPlace(o, longer));
    o.convertHtmlEntities = false;
    // With entities off the table is not used, so its long replacement no longer matters.
    EXPECT_TRUE(canFilterInPlace(o, longer));

    // A longer text through the buffer it came in, where it must still come out whole.
    o.convertHtmlEntities = true;
    std::string text;
    // The input is 8000 bytes and the result 10000. filterTextInPlace has to manage this itself,
    // although canFilterInPlace says no for these options.
    for (int i = 0; i < 2000; ++i)
        text += "&x;\t";
    std::string title;
    filterTextInPlace(text, o, longer, title);
    std::string expected;
    for (int i = 0; i < 2000; ++i)
        expected += "four\t";
    EXPECT_EQ(text, expected);
    // Every byte the output can grow by used: tabs of 50 spaces each and the longest entities, early
    // and late in the text, so the writing comes right up to the reading.
    o.tabs = TabHandling::Spaces;
    o.spacesPerTab = 50;
    // A tab adds 49 bytes and each &x; adds 1, so two of both give 100. The figure is an upper
    // bound, not the true growth: a lone & counts 1 because it might open a reference, though it
    // comes out unchanged.
    const std::pair<std::string, std::size_t> grown[] = {
        {"\t\t&x;&x;abc", 2 * 49 + 2 * 1}, {"abc&x;\t&x;\t", 2 * 49 + 2 * 1}, {"\t", 49}, {"&", 1}};
    for (const auto& [input, bound] : grown) {
        EXPECT_EQ(filterGrowthBound(input, o, longer), bound) << input;
        std::string inPlace = input;
        filterTextInPlace(inPlace, o, longer, title);
        EXPECT_EQ(inPlace, filterText(input, o, longer, title)) << input;
    }
    // run() over its own input when that is not allowed works from a copy.
    std::string own = "&x;&x;";
    // The same string is the input given to the constructor and the output given to run. Its 6
    // bytes grow to 8, so writing straight into it would overtake the reading.
    CharacterPass pass(own, o, longer, title);
    pass.run(own);
    EXPECT_EQ(own, "fourfour");
}

TEST(EntityTable, HoldsTheTwentyOneInOrder) {
    EntityTable t;
    addfilter(t);
    // An ASSERT, because the checks below index the entries and take the first and last, which a
    // shorter table would not allow.
    ASSERT_EQ(t.entries().size(), 21u);
    EXPECT_EQ(t.entries().front().name, "quot");
    EXPECT_EQ(t.entries()[7].name, "pound");
    EXPECT_EQ(t.entries()[7].replacement, "\x80");
    EXPECT_EQ(t.entries().back().name, "ordm");
    // find returns a pointer to the replacement, null for an unknown name, so it may be
    // dereferenced only for a name known to be there. Case counts: Amp is not amp.
    EXPECT_EQ(*t.find("ordm"), "'");
    EXPECT_EQ(t.find("Amp"), nullptr);
    addfilter(t); // filling again does not double it
    EXPECT_EQ(t.entries().size(), 21u);
}

} // namespace
} // namespace folidex
