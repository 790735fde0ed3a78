#pragma once
// One source into one DOC e-book: the loaded bytes are cleaned by the character pass, given a
// title, converted between BIG5 and GB2312 when asked, cut into records, compressed and laid out.
#include "core/Bytes.h"
#include "core/DocLayout.h"
#include "core/RichBook.h"
#include "ebook/EbookOptions.h"
#include "ebook/SourceText.h"
#include "ebook/TitleList.h"
#include "platform/MappedFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The longest title a database's 32-byte name field takes (it keeps a terminating zero).
constexpr std::size_t kTitleMax = 31;

struct EbookSource {
    Bytes text;       // bytes of the code page; the cleaned text is made in this buffer where it can be
    std::string path; // where they came from: the title from the file name, and error texts
    // A title the user gave (Quick Convert), as desktop text; otherwise the title comes from the text
    // or the file name.
    std::optional<std::string> title;
    // The device code page the text is in and the title is made for; empty: deviceCodePage().
    std::string codePage;
    // The source's own table of contents (an EPUB's, a FictionBook's sections): names and offsets
    // in text's bytes. hasContents: the source is of a kind that carries one (BookmarkSource::Auto
    // then takes it), even when it came out empty.
    std::vector<Bookmark> contents = {};
    bool hasContents = false;
    // A zTXT book's annotations (names and texts in the code page, offsets into text's bytes): kept
    // in a zTXT book, where they are carried to their places as the bookmarks are.
    std::vector<Annotation> annotations = {};
    // Where characters that the conversion found no form for (an HTML reference's) are counted.
    std::size_t* withoutForm = nullptr;
    // When set, the bytes are this file's, already in the code page, read where they lie (text is
    // empty): a large source is never copied whole into memory.
    std::shared_ptr<const MappedFile> mapped = nullptr;
    // The source as a rich book (an HTML page's or an EPUB book's chapters, styles, links and
    // pictures) where the book made takes one (a Plucker book); text is then empty, and the title
    // comes from title or the file name.
    std::shared_ptr<const RichBook> rich = nullptr;
};

// The database of the e-book. Its title is settled against titles (made unique and added to it); a
// title from the desktop (the file name, the one given) is turned into the code page's bytes before
// it is counted. progress is called after each compressed record. Throws Error naming the source
// when the text does not fit one e-book.
Bytes makeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        const RecordProgress& progress = {});
// The same book handed to sink as it is made (WriteDocDatabase), with the same errors; what the sink
// throws passes unchanged.
void writeEbookDatabase(EbookSource source, const ConversionOptions& options, TitleList& titles, std::int32_t runDate,
                        DocDatabaseSink& sink, const RecordProgress& progress = {});

// The steps of the title, each on its own.

// The first line of the text with every byte up to 0x21 left out: at most 31 bytes, ending after
// the first CR or LF taken. utf8: the text is UTF-8 and the title ends on a character boundary.
std::string titleFromText(std::string_view text, bool utf8 = false);
// The file name without its folder and without its last "." and what follows.
std::string titleFromFileName(std::string_view path);
// The title as the database gets it: trimmed of blank bytes, "Untitled" when empty, cut to 28 bytes
// when longer than 29, then made unique in the list with a number (01..09, 10, 11, ...) and added to
// it. Title and number always fit the 31 bytes of the name field: for a number of three digits or
// more the title is shortened, never inside a double-byte character. utf8: the title is UTF-8 and
// every cut falls on a character boundary.
std::string finalTitle(std::string_view title, TitleList& titles, bool utf8 = false);

} // namespace folidex
