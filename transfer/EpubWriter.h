#pragma once
// An export book as an EPUB 3 book: the package document with the book's title, language, date and
// identifier; a navigation document (and an NCX for older readers) listing the chapters; each
// chapter an XHTML document of paragraphs, cut into several where it is long; annotations as
// footnotes at the end of their document. The archive is written through libzip, the documents
// through pugixml.
#include "core/Bytes.h"
#include "transfer/BookExport.h"

#include <string_view>

namespace folidex {

// The most text one content document holds; a longer chapter goes on in the next document, at a
// paragraph's start (readers open small documents faster).
constexpr std::size_t kEpubDocumentText = 256 * 1024;

// The archive comment that marks an EPUB this program made: such a file is one an export may replace.
constexpr std::string_view kEpubMaker = "Made by Folidex";

// The whole EPUB archive. Throws Error when the archive cannot be made (libzip is missing).
Bytes writeEpub(const ExportBook& book);

// True when bytes, the end of a file (its last 256 bytes are enough), end an EPUB this program made.
bool endsOurEpub(std::string_view tail);

} // namespace folidex
