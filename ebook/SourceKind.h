#pragma once
// What kind of source a file is, and its text loaded for an e-book accordingly: plain text and HTML
// as their bytes (a file that is plainly binary refused), word-processor documents through the word
// processor, EPUB books through the EPUB reader, handheld books (any Palm database) through the
// reader of their kind (HandheldSource.h).
#include "ebook/EbookConversion.h"
#include "ebook/EbookOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

enum class SourceKind {
    Text,
    Html,         // .htm, .html, .xhtml, .xht
    WordDocument, // .doc, .docx, .odt, .rtf, .wpd
    Epub,         // .epub
    FictionBook,  // .fb2, .fb2.zip
};

// The kind by the file name's extension, in any letter case; Text for anything else.
SourceKind sourceKindOf(std::string_view path);

// What a file whose first bytes are head plainly is when it is no text ("a ZIP archive", "a PDF
// document", "a PNG image", "a Palm database", ...); empty when nothing says so.
std::string binaryFormatOf(std::string_view head);

// The largest text or HTML source taken: four times the text one e-book holds, since the clean-up
// (tags, line breaks, spaces) may shrink a source that much. A source taken unfiltered (the character
// pass off) may be no larger than the text itself.
constexpr std::uint64_t kSourceMax = std::uint64_t{4} * kDocMaxTextLength;
// Sources no larger than the text of one book are read whole and cleaned in their own buffer, the
// quickest way; larger ones are mapped and read where they lie, their text made apart, so that memory
// never grows past about one book's text whatever the source.
constexpr std::uint64_t kSourceReadWhole = kDocMaxTextLength;

// The most bytes of source one e-book can be made of with these options: kSourceMax when the
// character pass runs, else the text one e-book holds.
std::uint64_t largestSource(const ConversionOptions& options);

// Throws Error naming the file, and why, when a source of that size cannot make one e-book with these
// options (more than largestSource): checked before the source is read.
void checkSourceSize(const std::string& path, std::uint64_t size, const ConversionOptions& options);
// The same rule for the text a word processor made of the document at path (size bytes), checked
// before that text is read; filtered: the book runs the character pass (options.runsCharacterPass()).
void checkDocumentTextSize(const std::string& path, std::uint64_t size, bool filtered);
// The same rule for the text a handheld book's reader made of the book at path.
void checkBookTextSize(const std::string& path, std::uint64_t size, const ConversionOptions& options);

struct LoadedSource {
    EbookSource source;
    bool isHtml = false; // the text is HTML (and an EPUB's markup) for the character pass
    // What was left out on the way (an EPUB's unreadable document), each naming the file.
    std::vector<std::string> notes;
    // Characters of the text the device code page has no form for (each written as "?").
    std::size_t withoutForm = 0;
};

// The books a source holds, each by its name inside it: one for each FictionBook of a .fb2.zip that
// holds several and for each rendition of an EPUB that has several (epubRenditions, fb2Entries), and
// for any other source one book, named "". Reads only what names them. Throws Error naming the file
// when it cannot be read.
std::vector<std::string> sourceBooks(const std::string& path, bool asText = false);

// The text of a source file, as makeEbookDatabase takes it: bytes of the device code page codePage,
// text files by the source-encoding rule of options (SourceText.h; an HTML page's own declaration of
// its encoding counts for auto), a document's, EPUB book's or FictionBook's Unicode text converted
// with its table of contents, a handheld book as loadHandheldSource takes it. Such a book's own title becomes the title
// when options.titleFromText is set. asText takes every file as text, whatever its kind. Throws Error naming the file:
// unreadable, a binary file taken for text, a damaged or DRM-protected book, a document the word processor cannot read.
// book: which of its books (sourceBooks), "" for its only or first one.
LoadedSource loadEbookSource(const std::string& path, const ConversionOptions& options, std::string_view codePage,
                             bool asText = false, const std::string& book = {});

// The most a picture file beside an HTML page may hold to be taken into its book.
constexpr std::uint64_t kPictureFileMax = std::uint64_t{64} << 20;

// An HTML page, EPUB book, FictionBook or word-processor document (its HTML page) at
// loaded.source.path (of an EPUB book or a .fb2.zip, the book named, as sourceBooks gives them) as a rich book
// (loaded.source.rich), for the books that take one (options.format): an HTML page's pictures from
// the files beside it. Its own title becomes the
// title when options.titleFromText is set. Throws Error naming the file.
void loadRichSource(LoadedSource& loaded, SourceKind kind, const ConversionOptions& options,
                    const std::string& book = {});

} // namespace folidex
