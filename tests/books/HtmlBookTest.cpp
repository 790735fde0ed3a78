// HTML read as a rich book: the blocks and styled runs a browser shows, links, anchors and pictures
// through the caller's resolvers, tables, chapters at page breaks, code pages and tag soup.
#include "books/HtmlBook.h"

#include "support/RichBookSketch.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::sketch;

std::string read(const std::string& html, const HtmlBookSource& source = {}) {
    RichBook book;
    readHtmlChapters(html, source, [&](RichChapter c) { book.chapters.push_back(std::move(c)); });
    std::string s;
    for (const RichChapter& c : book.chapters)
        s += sketch(c.blocks);
    return s;
}

struct Case {
    const char* html;
    const char* blocks;
};

TEST(HtmlBook, BlocksAndStyles) {
    const Case cases[] = {
        {"<p>One  <b>two</b>\n<i>three</i></p><p>four</p>", "P| One {b|two} {i|three}\nP| four\n"},
        {"<h1>Title</h1><h3 align=center>Sub</h3>text", "H1| Title\nH3@c| Sub\nP| text\n"},
        {"<p>a<strong>b<em>c</em></strong><u>d</u><s>e</s><sup>f</sup><sub>g</sub><code>h</code></p>",
         "P| a{b|b}{bi|c}{u|d}{s|e}{^|f}{_|g}{m|h}\n"},
        {"<p style='text-align: right'>r</p><div style=\"TEXT-ALIGN:justify !important\">j</div>", "P@e| r\nP@j| j\n"},
        {"<center>c<p>d</p></center>", "P@c| c\nP@c| d\n"},
        {"<span style='font-variant:small-caps;font-weight:bold'>sc</span> <b style='font-weight:normal'>n</b>",
         "P| {bk|sc} n\n"},
        {"<ul><li>a<li>b<ol><li>c</ol></ul><ol><li>d</li></ol>", "L1| a\nL1| b\nL2o| c\nL1o| d\n"},
        {"<blockquote><p>q</p><blockquote>qq</blockquote></blockquote>", "P+5| q\nP+10| qq\n"},
        {"<pre>\n  a  b\n\tc</pre>", "PRE|   a  b/\tc\n"},
        {"<p>line<br>next<br/></p>", "P| line/next\n"},
        {"a<hr width='40%'>b<hr>", "P| a\nHR40\nP| b\nHR100\n"},
        {"<p>fish &amp; chips &eacute;&#x20AC;&nbsp;&bogus;</p>",
         "P| fish & chips \xC3\xA9\xE2\x82\xAC\xC2\xA0&bogus;\n"},
        {"<html><head><title>T</title><style>p{}</style><script>var x = '<p>';</script></head>"
         "<body><p>shown</p><noscript></noscript></body></html>",
         "P| shown\n"},
        {"<p>a<div>b</div>c", "P| a\nP| b\nP| c\n"},
        {"<div style='display:none'>hidden<p>too</p></div>seen", "P| seen\n"},
        {"<p>  </p><p><br></p>", ""},
        {"<font size=+2>big</font><font size=1>small</font><small>s</small>", "P| {L|big}{S|smalls}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.html), c.blocks) << c.html;
}

TEST(HtmlBook, ClassRulesOfStyleSheets) {
    HtmlBookSource source;
    source.styleSheet = "/* book */ @media print { p { color: red } } .sc { font-variant: small-caps } "
                        "p.centre, h2 { text-align: center } div p { font-style: italic }";
    EXPECT_EQ(read("<style>.em{font-style:italic}</style><p class='centre em'>a <span class=SC>b</span></p>"
                   "<h2>h</h2><p>plain</p>",
                   source),
              "P@c| {i|a }{ik|b}\nH2@c| h\nP| plain\n");
}

TEST(HtmlBook, LinksAnchorsAndPicturesThroughTheResolvers) {
    HtmlBookSource source;
    std::vector<std::string> asked;
    source.link = [&](std::string_view href) {
        asked.emplace_back(href);
        return href == "other.html#n" ? std::string("#other-n") : href == "#x" ? std::string("#doc-x") : "";
    };
    source.anchor = [](std::string_view id) { return "doc-" + std::string(id); };
    source.picture = [](std::string_view src, std::string_view) {
        return src == "p.png" ? std::string("pic1") : std::string();
    };
    EXPECT_EQ(read("<p id=x>see <a href='other.html#n'>there</a>, <a href=\"#x\">here</a>, "
                   "<a href='http://e.org/?a=1&amp;b=2'>web</a>, <a href='missing.html'>gone</a>"
                   "<a name=n2></a> <a href='javascript:go()'>js</a></p>"
                   "<p><a href='#x'><img src='p.png' alt='P'></a></p><p>x<img src=q.png alt='no pic'></p>"
                   "<div id=y></div><div id=z></div><h2>after</h2><p id=x>again</p>",
                   source),
              "P#doc-x| see {>#other-n|there}, {>#doc-x|here}, {>http://e.org/?a=1&b=2|web}, gone@doc-n2 js\n"
              "PIC:pic1>#doc-x\n"
              "P| xno pic\n"
              "H2#doc-y| @doc-zafter\n"
              "P| again\n");
    EXPECT_EQ(asked, (std::vector<std::string>{"other.html#n", "#x", "missing.html", "#x"}));
    // Without resolvers: "#id" links stay in the document, pictures show their alt text.
    EXPECT_EQ(read("<a href='#a'>to</a> <a href='f.html'>f</a><img src=x alt=X><span id=a>a</span>"),
              "P| {>#a|to} fX@aa\n");
}

TEST(HtmlBook, TablesWithSpansAndTagSoup) {
    EXPECT_EQ(read("<table><caption>Cap</caption><tr><th colspan=2>Head<td rowspan=3 align=right>R"
                   "<tr><td><p>a</p><p>b</p></td><td><b>c</b><table><tr><td>in</td><td>ner</td></tr></table>"
                   "</td></tr></table>after"),
              "P| Cap\n"
              "TABLE\n"
              "  row: th2x1:Head | td1x3:@eR\n"
              "  row: a/b | {b|c}/in ner\n"
              "P| after\n");
    // A table never closed ends with the document.
    EXPECT_EQ(read("<table><tr><td>x"), "TABLE\n  row: x\n");
}

TEST(HtmlBook, ChaptersAtPageBreaksTakeTheirFirstHeading) {
    HtmlBookSource source;
    source.chaptersAtPageBreaks = true;
    source.chapterId = "c";
    RichBook book;
    const std::string title =
        readHtmlChapters("<head><title> My\n Book </title></head><mbp:pagebreak/><h1>One</h1><p>a</p>"
                         "<mbp:pagebreak/><p>pre</p><h2>Two</h2><p style='page-break-before:always'>Three</p>"
                         "<a id=end></a>",
                         source, [&](RichChapter c) { book.chapters.push_back(std::move(c)); });
    EXPECT_EQ(title, "My Book");
    EXPECT_EQ(sketch(book), "== c: One\nH1| One\nP| a\n"
                            "== c-2: Two\nP| pre\nH2| Two\n"
                            "== c-3: \nP| Three\nP#end\n");
    // Without splitting, a page break is a block; none at the start.
    EXPECT_EQ(read("<mbp:pagebreak/>a<mbp:pagebreak/><mbp:pagebreak/>b"), "P| a\nBREAK\nP| b\n");
}

TEST(HtmlBook, CodePagesAndBadBytes) {
    HtmlBookSource cp1252;
    cp1252.codePage = "CP1252";
    EXPECT_EQ(read("<p>caf\xE9 \x93q\x94</p>", cp1252), "P| caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D\n");
    // UTF-8 with a stray byte and control characters: the byte becomes U+FFFD, the controls go.
    EXPECT_EQ(read("\xEF\xBB\xBF<p>a\xFF\x01"
                   "b&#1;c</p>"),
              "P| a\xEF\xBF\xBD"
              "bc\n");
    // Deep nesting and unclosed markup are read in one pass, without a crash.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<b><div>";
    deep += "x</i></p><!-- open";
    EXPECT_EQ(read(deep), "P| {b|x}\n");
}

TEST(HtmlBook, WholeBookIsDescribedByItsTitleFirst) {
    struct Order : RichBookSink {
        std::string seen;
        void describe(const BookDescription& d) override { seen += "describe(" + d.title + ")"; }
        void chapter(RichChapter c) override { seen += " chapter(" + c.title + ")"; }
        void picture(RichPicture) override { seen += " picture"; }
        void finish(std::vector<RichNote>, std::vector<NavigationEntry>) override { seen += " finish"; }
    } order;
    readHtmlBook("<title>T &amp; U</title><h1>A</h1>", {}, {}, order);
    EXPECT_EQ(order.seen, "describe(T & U) chapter(A) finish");
}

} // namespace
} // namespace folidex
