#pragma once
// The books the retrieval reads, one reader a kind (the table of info/DatabaseKind.h names the kinds
// and their BookFormat), behind one interface: each reader hands its book to a RichBookSink (the EPUB
// and HTML writers, or the text of a rich book). A plain kind (DOC, TealDoc, zTXT) reads to a plain
// book first, which the shaping of BookExport.h turns into a rich one; its text output keeps the
// bytes it stores (readPalmBook). A new kind is one reader and one row here.
#include "core/Book.h"
#include "core/DocLayout.h"
#include "core/RichBook.h"
#include "ebook/ChineseConvert.h"
#include "info/DatabaseKind.h"

#include <span>
#include <string>

namespace folidex {

class InputFile;

// What every reader is told.
struct BookReading {
    std::string codePage; // the device code page: text and names of the book are its bytes
    // The user named the code page: without that, a plain book's text that is valid UTF-8 holding
    // characters outside ASCII is read as UTF-8, whatever the device code page.
    bool codePageChosen = false;
    ChineseConversion chinese = ChineseConversion::None; // for books in GB2312 or BIG5
    bool tealDocTags = false; // TealDoc's tags drawn in any DOC book (a TealDoc book's always are)
    DecodeYield* hook = nullptr;
};

struct BookKindReader {
    BookFormat format = BookFormat::None;
    // The text output writes the text as the book stores it (readPalmBook), not the rich book's text.
    bool plainText = false;
    // Reads the book in file (whose header says it is of this kind) into sink. Throws FormatError for
    // a book that cannot be read (its message says why), Error for a file that cannot be read.
    void (*read)(const InputFile& file, const BookReading& reading, RichBookSink& sink) = nullptr;
};

// A row for each BookFormat but None.
std::span<const BookKindReader> bookKindReaders();
// The row of format; null for None.
const BookKindReader* bookKindReader(BookFormat format);

// The code page text of the device code page is in after the Chinese conversion (none: codePage).
std::string codePageAfter(ChineseConversion conversion, std::string_view codePage);

// A plain book's text, bookmarks and annotations in UTF-8, read as it is decoded (a DOC book's text
// is never held in its stored bytes beside its UTF-8 form): from codePage, after the Chinese
// conversion, or from UTF-8 (usedCodePage tells which). Marks keep their places.
Book readPlainBookUtf8(const InputFile& file, BookFormat format, const BookReading& reading,
                       std::string* usedCodePage = nullptr);

} // namespace folidex
