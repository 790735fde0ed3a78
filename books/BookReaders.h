#pragma once
// Every kind of handheld book read, one reader a kind (the table of DatabaseKind.h names the kinds and
// their BookFormat), behind one interface: each reader hands its book to a BookTaker, a rich kind's
// (eReader, Plucker, MobiPocket) part by part into a RichBookSink, a plain kind's (DOC, TealDoc,
// zTXT) whole as a plain book in UTF-8, which its taker shapes (the retrieval's export) or takes as it
// is (e-book making). The retrieval's text output of a plain kind keeps the bytes the book stores
// (readPalmBook). A new kind is one reader and one row here.
#include "books/DatabaseKind.h"
#include "core/Book.h"
#include "core/ChineseConvert.h"
#include "core/DocLayout.h"
#include "core/RichBook.h"

#include <cstdint>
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
    // A plain book handed on in the bytes it stores (readPalmBook), its header's name as stored, with
    // no code page or Chinese conversion: what a maker of new books takes from it by its own rules.
    bool storedText = false;
    DecodeYield* hook = nullptr;
};

// What the header says of a plain book.
struct PlainBookHeader {
    std::string name;              // the name field's title, bytes of codePage
    std::int32_t creationDate = 0; // as stored, in either epoch
    std::string codePage;          // the code page the book's text and names were in ("UTF-8" for UTF-8);
                                   // empty for a book read as stored
};

// Where a reader hands its book: a plain kind's whole, a rich kind's part by part.
class BookTaker {
public:
    virtual ~BookTaker() = default;
    // The book's text, bookmarks and annotations in UTF-8 (readPlainBookUtf8), or as stored when the
    // reading asks for that (BookReading::storedText). tealDocTags: its
    // TealDoc tags are the book's own to draw (a TealDoc book's, or any DOC book's when the reading
    // asks for them).
    virtual void plainBook(Book book, const PlainBookHeader& header, bool tealDocTags) = 0;
    // Where a rich book goes.
    virtual RichBookSink& richBook() = 0;
};

struct BookKindReader {
    BookFormat format = BookFormat::None;
    // The text output writes the text as the book stores it (readPalmBook), not the rich book's text.
    bool plainText = false;
    // Reads the book in file (whose header says it is of this kind) into taker. Throws FormatError for
    // a book that cannot be read (its message says why), Error for a file that cannot be read.
    void (*read)(const InputFile& file, const BookReading& reading, BookTaker& taker) = nullptr;
};

// The reader of the book in file, whose first bytes are head (readDatabaseHead), as every task that
// reads books takes it: null for a database of a kind no reader takes. Throws Error naming the file
// for an encrypted book (refuseEncryptedBook), FormatError naming it for one whose record list or
// record 0 is damaged (databaseFault).
const BookKindReader* readerOfBook(const InputFile& file, std::string_view head);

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
