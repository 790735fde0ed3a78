#pragma once
// A rich book as an EPUB 3 book, written as it comes: each chapter is laid out as one XHTML content
// document (cut into several where it is long), deflated on a processor of its own and written into
// the archive while the reader reads on, so memory holds a few chapters at a time, not the book. The
// package document, the navigation document (and an NCX for older readers), the notes' document and
// the style sheet follow once the book is finished. Pictures go into the archive as they come, where
// the text shows them; notes become EPUB 3 footnotes their references link to.
//
// A chapter that links to a place, or shows a picture, that has not come yet waits until it has (or
// the book ends); what never comes is left out (a link's text stays, a picture's alt text stands for
// it), so every book written is one epubcheck accepts. The same book gives the same bytes.
#include "core/Bytes.h"
#include "core/RichBook.h"

#include <functional>
#include <memory>
#include <string_view>

namespace folidex {

// The most text one content document holds; a longer chapter goes on in the next document, at a
// block's start (readers open small documents faster).
constexpr std::size_t kEpubDocumentText = 256 * 1024;

// The archive comment that marks an EPUB this program made: such a file is one an export may replace.
constexpr std::string_view kEpubMaker = "Made by Folidex";

// The writer of one book; write takes the archive's bytes in order (an output file's write), and what
// it throws passes. The archive is whole once finish returns.
std::unique_ptr<RichBookSink> epubWriter(std::function<void(std::string_view)> write);

// The whole archive of a book held in memory (tests, small books).
Bytes writeEpub(const RichBook& book);

// True when bytes, the end of a file (its last 256 bytes are enough), end an EPUB this program made.
bool endsOurEpub(std::string_view tail);

} // namespace folidex
