#pragma once
// Plucker documents (type "Data", creator "Plkr") as rich books. Record 0 is the index record: the
// compression of the book's records (DOC or zlib) and the ids of its reserved records (the home page,
// bookmarks, URLs, the default category, the metadata). Every other record starts with an 8-byte
// header (its id, paragraph count, size and type): text pages, whose paragraphs' text is interleaved
// with the functions the viewer draws (links to pages, paragraphs and exact places, fonts, italic,
// underline, strike, alignment, margins, rules, line breaks, pictures, tables, Unicode characters);
// Palm bitmaps, alone or tiled into one picture; tables; URLs and mailto addresses for the links that
// leave the book; the metadata's title, author and character sets.
//
// The book goes to the sink page by page, the home page first and every other page in the order the
// links reach it (pages no link reaches last), each a chapter; its pictures as PNG as the pages show
// them; the bookmarks record as the navigation.
//
// Never reads outside the file, whatever its bytes; records unpack within kHandheldRecordTextMax.
#include "core/RichBook.h"

namespace folidex {

class PalmDatabaseView;

// Throws FormatError with the reason for a book that cannot be read: one whose record 0 is no index
// record, that holds no pages, whose records are compressed by an unknown scheme or keyed to an owner,
// or damaged.
void readPluckerBook(const PalmDatabaseView& db, RichBookSink& sink);

} // namespace folidex
