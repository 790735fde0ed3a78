#pragma once
// The plain kinds' books (DOC, TealDoc, zTXT) in the bytes they store: what the retrieval writes to
// a text file as it is, and what e-book making takes from such a book as a source.
#include "books/DatabaseKind.h"
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/DocLayout.h"

#include <string_view>

namespace folidex {

// The book in a database of a format the retrieval reads (bookFormat): its text in the bytes the book
// stores, its bookmarks (the bookmark records of a DOC book, a zTXT book's bookmark record) and
// annotations (a zTXT book's). Throws FormatError for a zTXT book whose text is damaged.
Book readPalmBook(std::string_view file, BookFormat format, DecodeYield* hook = nullptr);

// The text of an e-book. Compression word 2 at record 0: decoded (every record after record 0);
// any other word: every byte from record 1's offset to the end of the file, unchanged. A file that
// lists fewer than two records, or cannot hold the offsets it needs, gives what is there (an empty
// text for a plain one). Never reads outside the file.
Bytes docText(std::string_view file, DecodeYield* hook = nullptr);

} // namespace folidex
