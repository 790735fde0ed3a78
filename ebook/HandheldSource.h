#pragma once
// A handheld book (DOC, TealDoc, zTXT, eReader, Plucker, MobiPocket) as the source of a new book, read
// by the reader of its kind (books/BookReaders.h). A plain book's text is taken as it is stored,
// through the source-encoding rule as a text file's is, with its bookmarks as its contents and a zTXT
// book's annotations; a rich book (UTF-8) comes whole for a Plucker book, and for a DOC or zTXT book
// as its text in the code page, a paragraph a line, with its contents as bookmarks. The book's own
// title is the title when the options take the title from the text.
#include "ebook/EbookOptions.h"
#include "ebook/SourceKind.h"

#include <string>
#include <string_view>

namespace folidex {

// True when the file at path starts like a Palm database, or its header names a kind of book (a book
// whose record list is damaged): such a source is read as a handheld book, never as text.
bool isHandheldSource(const std::string& path);

// The book at path, in the code page, for a book of options.format. Throws Error naming the file: a
// database no reader takes (its kind named), an encrypted, damaged or too large book.
LoadedSource loadHandheldSource(const std::string& path, const ConversionOptions& options, std::string_view codePage);

} // namespace folidex
