#pragma once
// The text of an EPUB book: the ZIP archive is opened, META-INF/container.xml names the package
// document, and the package's spine gives the content documents in reading order. Each document's
// body is handed on as markup for the HTML pass, so tags, scripts, styles and entities are treated
// as in any HTML source.
//
// Never crashes and never reads outside its buffers, whatever the bytes: a damaged archive, a
// missing container or package, or a book whose text is encrypted throws Error naming the file; a
// spine document that is missing or not well-formed XML is left out with a note and the rest of the
// book is read. What an archive may unpack to is bounded (see kEpubEntryMax, kEpubTextMax); the text
// is held to its bound as it grows.
#include "core/Book.h"
#include "core/RichBook.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The most one file inside the archive may unpack to, and the most the documents of one book may
// unpack to together; a larger book is refused rather than unpacked.
constexpr std::size_t kEpubEntryMax = std::size_t{64} << 20;
constexpr std::size_t kEpubTextMax = std::size_t{512} << 20;

struct EpubBook {
    // UTF-8: the body of each spine document as markup for the HTML pass, in spine order, one line
    // feed after each. Elements are written as bare tags (no attributes), text as the documents hold
    // it: character and entity references are left for the pass to read; CDATA is written as text.
    // White space that only indents the markup becomes one line break where a line does not end
    // already.
    std::string text;
    // UTF-8: the package's first dc:title, white space collapsed; empty when it has none.
    std::string title;
    // The book's table of contents (the navigation document's, else the NCX's), each entry at the
    // offset in text of the element it points at, or of its document's start; entries that point at
    // no document read are left out.
    std::vector<Bookmark> contents;
    // One text per spine document left out, naming it, the book and why.
    std::vector<std::string> notes;
};

// The package documents of the book's renditions, in the order META-INF/container.xml names them:
// each rootfile of the EPUB package type (or, when none is, the first rootfile). An archive may hold
// several, each a book of its own. path names it in errors. Throws Error.
std::vector<std::string> epubRenditions(std::string_view archive, const std::string& path);

// Reads the book held in archive: the rendition whose package document is rendition (one that
// epubRenditions gives), or the first. A rootfile of another media type (a PDF rendition) is no book:
// the first rendition's notes name it. path names it in errors and notes. Throws Error.
EpubBook readEpub(std::string_view archive, const std::string& path, const std::string& rendition = {});

// The rendition whose package document is rendition (or the first) as a rich book, handed to sink: its title, author
// and language; each spine document read by the HTML reader as a chapter (ids "d1", "d2", ..., an anchor id of document
// N as "dN.id"), the book's style sheets applied; its pictures from the archive, each handed over once before the end;
// links between its documents and to their anchors kept; its table of contents as the navigation. Returns the notes of
// what was left out, as readEpub. Throws Error as readEpub does.
std::vector<std::string> readEpubRichBook(std::string_view archive, const std::string& path, RichBookSink& sink,
                                          const std::string& rendition = {});

} // namespace folidex
