#pragma once
// MobiPocket and MOBI books (type "BOOK", creator "MOBI"; DOC books whose record 0 carries a MOBI
// header) as rich books, through libmobi: its reconstruction of the book's HTML (one document with
// page breaks for the older books, one per part for KF8 ones, their style sheets), read by the HTML
// reading (HtmlBook.h); its pictures (JPEG, GIF and PNG resources) kept as they are, as the
// text shows them; its table of contents (the NCX it rebuilds, else the guide) as the navigation.
//
// libmobi reads the whole database in memory; what it rebuilds is bounded by the text length record 0
// gives, which must be plausible for the file's size.
#include "core/RichBook.h"

namespace folidex {

class PalmDatabaseView;

// Throws FormatError with the reason for a book that cannot be read: an encrypted one ("it is an
// encrypted MobiPocket book"), one libmobi cannot load or rebuild, or one whose record 0 claims far
// more text than the file can hold. Throws Error when libmobi cannot be loaded.
void readMobiBook(const PalmDatabaseView& db, RichBookSink& sink);

} // namespace folidex
