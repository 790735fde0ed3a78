#pragma once
// eReader books (type "PNRd", creator "PPrs") as rich books. Record 0 is the eReader header: the
// 132-byte one of the later makers (text compressed by DOC or zlib, each record a stream of its own;
// where the chapter index, pictures, metadata, footnotes and sidebars start), or the 202-byte one of
// the earlier (DOC text whose bytes are XORed with 0xA5, pictures after it). The text is in the Palm
// Markup Language:
//   \x...\x  a chapter and its title       \Xn...\Xn  a chapter at level n (0..4), no page break
//   \Cn="t"  a contents entry, not shown   \p  a page break     \w="50%"  a rule   \T="10%"  an indent
//   \i \u \o \B \b \l \k \Sp \Sb  italic, underline, strike, bold, bold font, large font, small caps,
//            superscript, subscript (each closed by itself)     \v...\v  text not shown
//   \c \r    centred, right-aligned lines  \t...\t  an indented block     \n \s  the normal fonts
//   \q="#a"...\q  a link to the anchor \Q="a"     \m="x.png"  the picture record named x.png
//   \Fn="f"...\Fn \Sd="s"...\Sd  marks of the footnote or sidebar whose text is a record of its own
//   \aDDD \UXXXX  a character of windows-1252 or Unicode     \\ a backslash   \- a soft hyphen
// A line break breaks the line; a blank line ends the paragraph. Text is windows-1252 unless the
// header says UTF-8 (65001) or the text is UTF-8 with characters outside ASCII.
//
// The book goes to the sink chapter by chapter (a new one at each \x and \X0), its pictures (PNG
// records) as the text shows them, its footnotes and sidebars as notes, and the chapter index (else
// the text's own chapter marks) as the navigation.
//
// Never reads outside the file, whatever its bytes; records are unpacked within
// kHandheldRecordTextMax each.
#include "core/RichBook.h"

namespace folidex {

class PalmDatabaseView;

// Throws FormatError with the reason for a book that cannot be read: an encrypted one ("it is an
// encrypted eReader book", as books/DatabaseKind tells them), one whose first record holds no eReader
// header, or whose text records are damaged.
void readEreaderBook(const PalmDatabaseView& db, RichBookSink& sink);

} // namespace folidex
