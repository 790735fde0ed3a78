#pragma once
// HTML as a rich book: the blocks a browser lays out (paragraphs, headings h1-h6, lists with their
// depth, preformatted text, rules, tables with their spans, block quotes as an indent, pictures on a
// line of their own) and the runs of text in them with their styles (bold, italic, underline, strike,
// small caps, super- and subscript, fixed width, larger and smaller), their links and anchors.
// Alignment comes from the align attribute and from text-align; styles also from the style attribute
// and from the simple rules (by element, class, or both) of the document's style sheets and of one
// the caller gives. Scripts, style sheets and the head are not text; the title element gives the
// document's title.
//
// Read as a browser reads tag soup: any bytes are accepted, unclosed or stray tags are never an
// error, and reading is linear in the input (element nesting deeper than kHtmlNestingMax adds no
// further effect). Text comes out as UTF-8.
#include "core/RichBook.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace folidex {

constexpr std::size_t kHtmlNestingMax = 512;

// Where the document's references lead: each source kind (EPUB, MobiPocket, an HTML file) finds its
// own pictures and files.
struct HtmlBookSource {
    // The code page of the bytes; they are converted to UTF-8 as they are read.
    std::string codePage = "UTF-8";
    // The id of the picture an img names by its src (the caller hands the picture to the sink);
    // empty: the img shows its alt text. Unset: every img shows its alt text.
    std::function<std::string(std::string_view src, std::string_view alt)> picture;
    // Where a link inside the book leads ("#id", "file.html#id", "file.html"), as "#id" of the book;
    // empty: the text is no link. Unset: "#id" leads to anchor(id), any other such link is dropped.
    // Links with a scheme ("http:", "mailto:") are kept as written.
    std::function<std::string(std::string_view href)> link;
    // The book's id for an id of this document (ids must be unique in the book). Unset: the id itself.
    std::function<std::string(std::string_view id)> anchor;
    // Rules to apply besides the document's own style elements (an EPUB's style sheets).
    std::string styleSheet;
    // A page break (mbp:pagebreak, page-break-before or -after: always) starts a new chapter, as
    // MobiPocket books mark theirs; otherwise it is a PageBreak block.
    bool chaptersAtPageBreaks = false;
    // The id of the first chapter; later ones add "-2", "-3", ... (and "-c" where an anchor of the
    // document has the name already).
    std::string chapterId = "chapter";
};

// Reads html and hands its chapters to chapter in order, each as soon as it ends: one for the whole
// document, or one per page break when asked (a break before any text starts none). A chapter's
// title is the text of its first heading. Returns the title element's text, white space collapsed.
std::string readHtmlChapters(std::string_view html, const HtmlBookSource& source,
                             const std::function<void(RichChapter)>& chapter);

// An HTML file as a whole book: described by title (its title element's text when title is empty),
// its chapters, no pictures or notes, the chapters' titles as the contents.
void readHtmlBook(std::string_view html, const HtmlBookSource& source, const BookDescription& description,
                  RichBookSink& sink);

} // namespace folidex
