// The EPUB and HTML writers given a rich book with every part a book may have, in the order a reader
// may hand them on: links to places not met yet, a picture after the chapter that shows it, notes
// referred to and not, ids no XML name may be, contents that skip a level. epubcheck (when installed,
// as in CI) must accept the book, and every link must lead where the book said.
#include "core/RichBook.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "support/TestSupport.h"
#include "transfer/EpubWriter.h"
#include "transfer/HtmlWriter.h"
#include "transfer/RichMarkup.h"

#include <chrono>
#include <gtest/gtest.h>
#include <zip.h>

using namespace folidex;
using namespace folidex::test;

namespace {

// A 2 by 2 PNG.
const std::string
    kPng("\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
         "\x08\x02\x00\x00\x00\xFD\xD4\x9A\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9C\x63\xF8\xCF\xC0"
         "\xC0\x00\xC2\x20\xE2\x3F\x00\x1A\xF3\x03\xFD\x42\x27\x4B\xB0\x00\x00\x00\x00\x49\x45\x4E\x44"
         "\xAE\x42\x60\x82",
         74);

Inline text(std::string t, std::uint16_t style = 0, std::string link = {}) {
    Inline in;
    in.text = std::move(t);
    in.style = style;
    in.link = std::move(link);
    return in;
}

Inline mark(Inline::Kind kind, std::string id, std::string shown = {}) {
    Inline in;
    in.kind = kind;
    in.id = std::move(id);
    in.text = std::move(shown);
    return in;
}

Block block(Block::Kind kind, std::vector<Inline> inlines = {}, int level = 0) {
    Block b;
    b.kind = kind;
    b.level = level;
    b.inlines = std::move(inlines);
    return b;
}

// Every part, the references reaching forward and to things that never come.
RichBook everyPart() {
    RichBook b;
    b.description = {"Parts & Whole", "A. Writer", "en", "2020-02-03T04:05:06Z", ""};
    RichChapter one;
    one.title = "One";
    one.id = "one";
    one.blocks.push_back(block(Block::Kind::Heading, {text("One")}, 1));
    one.blocks.push_back(
        block(Block::Kind::Paragraph, {text("Go "), text("forward", inline_style::Italic, "#far anchor"), text(", "),
                                       text("nowhere", 0, "#missing"), text(", "),
                                       text("out", inline_style::Bold, "http://example.com/a b?c=\xC3\xA9"),
                                       mark(Inline::Kind::NoteRef, "n1"), mark(Inline::Kind::NoteRef, "gone")}));
    Block nested = block(Block::Kind::ListItem, {text("nested")}, 3); // deeper by two
    one.blocks.push_back(block(Block::Kind::ListItem, {text("first")}, 1));
    one.blocks.push_back(nested);
    Block numbered = block(Block::Kind::ListItem, {text("numbered")}, 1);
    numbered.ordered = true;
    one.blocks.push_back(numbered);
    Block rule = block(Block::Kind::Rule);
    rule.width = 50;
    one.blocks.push_back(rule);
    b.chapters.push_back(one);

    RichChapter two;
    two.title = "Two";
    two.id = "2 two"; // no XML name
    two.level = 3;    // skips a level in the contents
    Block picture = block(Block::Kind::Picture);
    picture.picture = "pic";
    two.blocks.push_back(picture);
    two.blocks.push_back(block(Block::Kind::Paragraph, {mark(Inline::Kind::Picture, "never"), text(" and a tail")}));
    Block table = block(Block::Kind::Table);
    TableCell head;
    head.inlines = {text("head")};
    head.header = true;
    head.columnSpan = 2;
    TableCell a;
    a.inlines = {text("a")};
    TableCell c;
    c.inlines = {text("c", 0, "#one")};
    table.rows = {{{head}}, {{a, c}}};
    two.blocks.push_back(table);
    two.blocks.push_back(block(Block::Kind::PageBreak));
    two.blocks.push_back(
        block(Block::Kind::Preformatted, {text("line 1"), mark(Inline::Kind::LineBreak, {}), text("line <2> & \x01")}));
    b.chapters.push_back(two);

    RichChapter three; // after the picture the chapter before it shows
    three.title = "";
    Block far = block(Block::Kind::Paragraph, {mark(Inline::Kind::Anchor, "far anchor"), text("Far away."),
                                               mark(Inline::Kind::NoteRef, "gone too")});
    far.id = "one"; // the chapter's id again: the first keeps it
    three.blocks.push_back(far);
    b.chapters.push_back(three);

    RichPicture pic;
    pic.id = "pic";
    pic.mediaType = "image/png";
    pic.data = kPng;
    pic.width = 2;
    pic.height = 2;
    pic.alt = "a square";
    RichPicture odd = pic;
    odd.id = "odd";
    odd.mediaType = "image/x-palm"; // no reader must show it: left out
    b.pictures = {pic, odd};

    RichNote n1;
    n1.id = "n1";
    n1.blocks.push_back(block(Block::Kind::Paragraph, {text("The note, "), text("linked", 0, "#2 two")}));
    RichNote unread;
    unread.id = "aside";
    unread.kind = RichNote::Kind::Sidebar;
    unread.blocks.push_back(block(Block::Kind::Paragraph, {text("Never referred to.")}));
    b.notes = {n1, unread};
    b.navigation = {{"One", "#one", 1}, {"Two", "#2 two", 3}, {"", "#far anchor", 2}, {"Lost", "#missing", 1}};
    return b;
}

// Sends the book with its pictures after its chapters, as a reader that meets them late does.
class PicturesLast : public RichBookSink {
public:
    explicit PicturesLast(RichBookSink& to) : m_to(to) {}
    void describe(const BookDescription& d) override { m_to.describe(d); }
    void chapter(RichChapter c) override { m_to.chapter(std::move(c)); }
    void picture(RichPicture p) override { m_pictures.push_back(std::move(p)); }
    void finish(std::vector<RichNote> n, std::vector<NavigationEntry> nav) override {
        for (RichPicture& p : m_pictures)
            m_to.picture(std::move(p));
        m_to.finish(std::move(n), std::move(nav));
    }

private:
    RichBookSink& m_to;
    std::vector<RichPicture> m_pictures;
};

// What a writer makes of the book handed on with its pictures last.
Bytes picturesLast(const RichBook& book,
                   std::unique_ptr<RichBookSink> (*writer)(std::function<void(std::string_view)> write)) {
    Bytes out;
    const std::unique_ptr<RichBookSink> sink = writer([&](std::string_view bytes) { out += bytes; });
    PicturesLast late(*sink);
    book.sendTo(late);
    return out;
}

std::string entry(const Bytes& archive, const std::string& name) {
    zip_error_t error;
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        zip_source_free(source);
        return "(no archive)";
    }
    std::string out;
    zip_stat_t st;
    if (zip_stat(zip, name.c_str(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(zip, name.c_str(), 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_close(zip);
    return out;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(RichWriters, EveryPartOfABookInAnEpubThatEpubcheckAccepts) {
    const RichBook book = everyPart();
    const Bytes epub = picturesLast(book, epubWriter);
    EXPECT_TRUE(epub == picturesLast(book, epubWriter)); // the same book in the same order, the same bytes

    const std::string one = entry(epub, "OEBPS/c0001.xhtml");
    EXPECT_TRUE(has(one, "<a href=\"c0003.xhtml#far_anchor\"><i>forward</i></a>")) << one;
    EXPECT_TRUE(has(one, ", nowhere, ")) << one; // a link to no place is text
    EXPECT_TRUE(has(one, "<a href=\"http://example.com/a%20b?c=%C3%A9\"><b>out</b></a>")) << one;
    EXPECT_TRUE(has(one, "<sup><a epub:type=\"noteref\" id=\"ref-n1\" href=\"notes.xhtml#n1\">[1]</a></sup>")) << one;
    EXPECT_TRUE(has(one, "<ul>\n<li>first<ul>\n<li>nested</li>\n</ul>\n</li>\n</ul>\n<ol>\n<li>numbered</li>\n</ol>"))
        << one;
    EXPECT_TRUE(has(one, "<hr style=\"width: 50%\"/>")) << one;
    const std::string two = entry(epub, "OEBPS/c0002.xhtml");
    EXPECT_TRUE(has(two, "<section epub:type=\"chapter\" id=\"i-2_two\">")) << two;
    EXPECT_TRUE(has(two, "<img src=\"images/p1.png\" alt=\"a square\" width=\"2\" height=\"2\"/>")) << two;
    EXPECT_TRUE(has(two, "<p> and a tail</p>")) << two;
    EXPECT_TRUE(has(two, "<th colspan=\"2\">head</th>")) << two;
    EXPECT_TRUE(has(two, "<pre>line 1\nline &lt;2&gt; &amp; </pre>")) << two;
    const std::string three = entry(epub, "OEBPS/c0003.xhtml");
    EXPECT_TRUE(has(three, "<p><span id=\"far_anchor\"></span>Far away.<sup><a epub:type=\"noteref\"")) << three;
    const std::string notes = entry(epub, "OEBPS/notes.xhtml");
    EXPECT_TRUE(has(notes, "<aside epub:type=\"footnote\" id=\"n1\">\n<p><a href=\"c0001.xhtml#ref-n1\">")) << notes;
    EXPECT_TRUE(has(notes, "<a href=\"c0002.xhtml#i-2_two\">linked</a>")) << notes;
    EXPECT_TRUE(has(notes, "<aside epub:type=\"sidebar\" id=\"aside\">")) << notes;
    // A reference laid out before the book's end leads to its note, whether it comes or not; one laid
    // out at the end (its chapter waited for a place that never came) is a bare mark.
    EXPECT_TRUE(has(notes, "<aside epub:type=\"footnote\" id=\"gone_too\">")) << notes;
    EXPECT_TRUE(has(one, "<sup>[2]</sup>")) << one;
    const std::string nav = entry(epub, "OEBPS/nav.xhtml");
    EXPECT_TRUE(has(nav, "<li><a href=\"c0002.xhtml#i-2_two\">Two</a>")) << nav;
    EXPECT_TRUE(has(nav, "<li><a href=\"c0001.xhtml\">Lost</a>")) << nav;
    const std::string opf = entry(epub, "OEBPS/content.opf");
    EXPECT_TRUE(has(opf, "<dc:creator>A. Writer</dc:creator>")) << opf;
    EXPECT_TRUE(has(opf, "<item id=\"p1\" href=\"images/p1.png\" media-type=\"image/png\"/>")) << opf;
    EXPECT_FALSE(has(opf, "x-palm")) << opf;
    EXPECT_TRUE(has(opf, "<dc:identifier id=\"book-id\">urn:uuid:")) << opf;

    const std::string jar = "/usr/share/java/epubcheck.jar";
    if (!fileExists(jar) || !runProcess("sh", {"-c", "command -v java"}).succeeded())
        GTEST_SKIP() << "epubcheck is not installed: the book was not checked";
    const TempDir dir;
    const std::string path = dir.write("parts.epub", epub);
    const ProcessResult check =
        runProcess("java", {"-XX:TieredStopAtLevel=1", "-jar", jar, path},
                   ProcessOptions{.timeout = std::chrono::minutes(5), .outputLimit = 1 << 20, .environment = {}});
    EXPECT_TRUE(check.succeeded()) << check.output;
}

TEST(RichWriters, EveryPartOfABookInOnePage) {
    const Bytes html = picturesLast(everyPart(), htmlWriter);
    EXPECT_TRUE(startsOurHtml(html));
    EXPECT_TRUE(has(html, "<title>Parts &amp; Whole</title>")) << html;
    // The contents first, then the chapters; a link leads to its anchor on the page, however late met.
    EXPECT_LT(html.find("<nav id=\"contents\">"), html.find("<section id=\"one\">"));
    EXPECT_TRUE(has(html, "<a href=\"#far_anchor\"><i>forward</i></a>")) << html;
    EXPECT_TRUE(has(html, "<span id=\"far_anchor\"></span>Far away.")) << html;
    // The picture shown where the text shows it, its bytes in the page.
    EXPECT_TRUE(has(html, "<img src=\"data:image/png;base64,iVBORw0KGgo")) << html;
    EXPECT_TRUE(has(html, "<aside id=\"notes\">\n<h2>Notes</h2>\n<div id=\"n1\">")) << html;
}

TEST(RichMarkup, TextThatXmlCannotHoldIsLeftOut) {
    const std::pair<std::string, std::string> cases[] = {
        {"a & b < c > d", "a &amp; b &lt; c &gt; d"},
        {std::string("tab\tline\nnul\0bell\x07", 19), "tab\tline\nnulbell"},
        {"C1 \xC2\x85 kept \xC2\xA0", "C1  kept \xC2\xA0"},
        {"bad \xFF byte, cut \xE2\x80", "bad \xEF\xBF\xBD byte, cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF, a surrogate \xED\xA0\x80", ", a surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(xmlText(in), out) << in;
    EXPECT_EQ(languageTag("zh-Hant"), "zh-Hant");
    for (const char* bad : {"", "e", "en_GB", "1en", "en-", "x\"y"})
        EXPECT_EQ(languageTag(bad), "und") << bad;
}
