#include "ebook/SourceKind.h"

#include "books/HtmlBook.h"
#include "core/ByteText.h"
#include "core/Bytes.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "ebook/EpubReader.h"
#include "ebook/Fb2Reader.h"
#include "ebook/HandheldSource.h"
#include "ebook/SourceText.h"
#include "ebook/WordImport.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/MappedFile.h"
#include "platform/Pictures.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace folidex {
namespace {

struct Signature {
    std::string_view bytes;
    const char* format;
};

using namespace std::string_view_literals;

// Signatures that no text starts with: archives, documents, images, executables, databases.
constexpr Signature kSignatures[] = {
    {"PK\x03\x04"sv, "a ZIP archive"},
    {"PK\x05\x06"sv, "a ZIP archive"},
    {"PK\x07\x08"sv, "a ZIP archive"},
    {"\x1F\x8B"sv, "a gzip archive"},
    {"7z\xBC\xAF\x27\x1C"sv, "a 7-Zip archive"},
    {"Rar!\x1A\x07"sv, "a RAR archive"},
    {"\xFD\x37zXZ\0"sv, "an xz archive"},
    {"%PDF-"sv, "a PDF document"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "an Office document"},
    {"\x89PNG\r\n\x1A\n"sv, "a PNG image"},
    {"\xFF\xD8\xFF"sv, "a JPEG image"},
    {"GIF87a"sv, "a GIF image"},
    {"GIF89a"sv, "a GIF image"},
    {"II*\0"sv, "a TIFF image"},
    {"MM\0*"sv, "a TIFF image"},
    {"\x7F\x45LF"sv, "a program"},
    {"SQLite format 3\0"sv, "an SQLite database"},
};

bool startsWith(std::string_view head, const Signature& s) {
    return head.substr(0, s.bytes.size()) == s.bytes;
}

// A Palm database has no magic number: its header is a zero-terminated name, a type and creator of
// four printable characters, and a record list that fits the file.
bool looksLikePalmDatabase(std::string_view head) {
    if (head.size() < DatabaseHeader::Size || head.substr(0, 32).find('\0') == std::string_view::npos)
        return false;
    const std::string_view codes = head.substr(HeaderField::Type, 8);
    if (!std::all_of(codes.begin(), codes.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return false;
    const auto count = static_cast<std::size_t>(static_cast<unsigned char>(head[HeaderField::RecordCount]) << 8 |
                                                static_cast<unsigned char>(head[HeaderField::RecordCount + 1]));
    return DatabaseHeader::Size + 8 * count <= head.size();
}

// A BMP file: "BM", then its size, then four reserved zero bytes.
bool looksLikeBitmap(std::string_view head) {
    return head.size() >= 14 && head.substr(0, 2) == "BM" && head.substr(6, 4) == std::string_view("\0\0\0\0", 4);
}

// How the rule takes a mapped source (sourceReading; an HTML page's declaration as htmlSourceToDevice
// takes it), a long one looked at in pieces that are let go of once looked at, so that the look costs
// no more memory than a piece.
std::optional<SourceReading> readingOf(const MappedFile& file, const ConversionOptions& options, bool html) {
    const std::string_view bytes = file.bytes();
    constexpr std::size_t kPiece = std::size_t{16} << 20;
    if (options.sourceEncoding != SourceEncoding::Auto)
        return sourceReading(bytes, options.sourceEncoding, options.sourceEncodingName);
    // A byte-order mark says it at once; then a page's own declaration.
    if (std::optional<SourceReading> marked = sourceReading(bytes.substr(0, 3), SourceEncoding::Auto, {});
        marked && marked->start > 0)
        return marked;
    if (html)
        if (std::string declared = declaredHtmlEncoding(bytes); !declared.empty())
            return SourceReading{std::move(declared), 0};
    bool nonAscii = false;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = std::min(bytes.size(), at + kPiece);
        // Each piece ends before a character's first byte, so each is valid UTF-8 when the whole is.
        for (int back = 0; back < 3 && end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        const std::string_view piece = bytes.substr(at, end - at);
        // A piece of ASCII alone is valid UTF-8 as it stands.
        nonAscii = nonAscii || hasNonAscii(piece);
        const bool valid = !nonAscii || isValidUtf8(piece);
        file.release(end);
        if (!valid)
            return std::nullopt;
        at = end;
    }
    return nonAscii ? std::optional<SourceReading>(SourceReading{"UTF-8", 0}) : std::nullopt;
}

} // namespace

SourceKind sourceKindOf(std::string_view path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".htm" || ext == ".html" || ext == ".xhtml" || ext == ".xht")
        return SourceKind::Html;
    if (ext == ".fb2" || (ext == ".zip" && asciiLower(path).ends_with(".fb2.zip")))
        return SourceKind::FictionBook;
    if (ext == ".doc" || ext == ".docx" || ext == ".odt" || ext == ".rtf" || ext == ".wpd")
        return SourceKind::WordDocument;
    if (ext == ".epub")
        return SourceKind::Epub;
    return SourceKind::Text;
}

std::string binaryFormatOf(std::string_view head) {
    for (const Signature& s : kSignatures)
        if (startsWith(head, s))
            return s.format;
    if (head.substr(0, 4) == "RIFF" && head.size() >= 12 && head.substr(8, 4) == "WEBP")
        return "a WebP image";
    if (looksLikeBitmap(head))
        return "a BMP image";
    if (looksLikePalmDatabase(head))
        return "a Palm database";
    return {};
}

namespace {

// Throws Error naming path when a source of size bytes, which measured says, is larger than any book
// can be made of.
std::uint64_t largestSource(bool filtered) {
    return filtered ? kSourceMax : kDocMaxTextLength;
}

void checkSize(const std::string& path, const std::string& measured, std::uint64_t size, bool filtered) {
    const std::uint64_t most = largestSource(filtered);
    if (size > most)
        throw Error("Cannot convert \"" + path + "\": " + measured + std::to_string(size >> 20) + " MB; " +
                    (filtered ? "" : "taken unfiltered, ") + "a source of more than " + std::to_string(most >> 20) +
                    " MB cannot make one e-book, which holds at most " + std::to_string(kDocMaxTextLength) +
                    " bytes of text");
}

} // namespace

std::uint64_t largestSource(const ConversionOptions& options) {
    return largestSource(options.runsCharacterPass());
}

void checkSourceSize(const std::string& path, std::uint64_t size, const ConversionOptions& options) {
    checkSize(path, "it is ", size, options.runsCharacterPass());
}

void checkDocumentTextSize(const std::string& path, std::uint64_t size, bool filtered) {
    checkSize(path, "the word processor made a text of ", size, filtered);
}

void checkBookTextSize(const std::string& path, std::uint64_t size, const ConversionOptions& options) {
    checkSize(path, "its text comes to ", size, options.runsCharacterPass());
}

namespace {

// A picture an HTML page names, from the file beside it; empty when there is none to read.
std::optional<RichPicture> pictureBeside(const std::string& page, std::string_view src, std::size_t number) {
    if (src.empty() || src.find(':') != std::string_view::npos)
        return std::nullopt; // a URL: nothing of the book
    std::string file(src.substr(0, src.find_first_of("?#")));
    if (file.front() != '/')
        file = directoryPart(page) + file;
    try {
        if (!fileExists(file) || fileSize(file) > kPictureFileMax)
            return std::nullopt;
        RichPicture picture;
        picture.data = readFile(file);
        const PictureKind kind = pictureKindOf(picture.data);
        if (kind == PictureKind::Unknown)
            return std::nullopt;
        picture.id = "p" + std::to_string(number);
        picture.mediaType = std::string(pictureMediaType(kind));
        return picture;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace

void loadRichSource(LoadedSource& loaded, SourceKind kind, const ConversionOptions& options, const std::string& book) {
    const std::string& path = loaded.source.path;
    auto rich = std::make_shared<RichBook>();
    if (kind == SourceKind::Epub) {
        const MappedFile archive(path);
        loaded.notes = readEpubRichBook(archive.bytes(), path, *rich, book);
        archive.checkWhole();
    } else if (kind == SourceKind::FictionBook) {
        const MappedFile file(path);
        readFb2RichBook(file.bytes(), path, *rich, book);
        file.checkWhole();
    } else {
        DeviceText page;
        if (kind == SourceKind::WordDocument) {
            // The word processor's HTML page of the document, in UTF-8 (its pictures are not kept).
            page = importWordDocumentToDevice(path, WordForm::Html, "UTF-8");
        } else {
            const std::uint64_t size = fileSize(path);
            checkSourceSize(path, size, options);
            Bytes bytes = readFile(path);
            if (const std::string format = binaryFormatOf(bytes); !format.empty())
                throw Error("Cannot convert \"" + path + "\": it is " + format + ", not text");
            // Read as UTF-8 by the source-encoding rule; the writer turns it into the code page.
            page = htmlSourceToDevice(std::move(bytes), options.sourceEncoding, options.sourceEncodingName, "UTF-8");
        }
        HtmlBookSource source;
        std::map<std::string, std::string, std::less<>> pictures; // src -> id
        source.picture = [&](std::string_view src, std::string_view) -> std::string {
            if (const auto known = pictures.find(src); known != pictures.end())
                return known->second;
            std::optional<RichPicture> picture = pictureBeside(path, src, pictures.size() + 1);
            const std::string id = picture ? picture->id : std::string();
            pictures.emplace(std::string(src), id);
            if (picture)
                rich->pictures.push_back(std::move(*picture));
            return id;
        };
        BookDescription description;
        readHtmlBook(page.text, source, description, *rich);
    }
    if (options.titleFromText && !rich->description.title.empty())
        loaded.source.title = rich->description.title;
    loaded.isHtml = true;
    loaded.source.rich = std::move(rich);
}

std::vector<std::string> sourceBooks(const std::string& path, bool asText) {
    const SourceKind kind = asText ? SourceKind::Text : sourceKindOf(path);
    std::vector<std::string> books;
    if (kind == SourceKind::Epub || kind == SourceKind::FictionBook) {
        const MappedFile file(path);
        books = kind == SourceKind::Epub ? epubRenditions(file.bytes(), path) : fb2Entries(file.bytes(), path);
        file.checkWhole();
    }
    if (books.size() < 2)
        return {std::string()};
    return books;
}

LoadedSource loadEbookSource(const std::string& path, const ConversionOptions& options, std::string_view codePage,
                             bool asText, const std::string& book) {
    const SourceKind kind = asText ? SourceKind::Text : sourceKindOf(path);
    // A Palm database is a handheld book whatever its name, read by the reader of its kind.
    if (kind == SourceKind::Text && !asText && isHandheldSource(path))
        return loadHandheldSource(path, options, codePage);
    LoadedSource loaded;
    loaded.source.path = path;
    loaded.source.codePage = std::string(codePage);
    loaded.isHtml = sourceKindOf(path) == SourceKind::Html;
    if (options.format == EbookFormat::Plucker && kind != SourceKind::Text) {
        loadRichSource(loaded, kind, options, book);
        return loaded;
    }
    DeviceText text;
    switch (kind) {
    case SourceKind::WordDocument: {
        // As an HTML page when the book asks for its headings, so that the HTML pass finds them.
        const WordForm form = documentFormFor(options);
        text = importWordDocumentToDevice(path, form, codePage, options.runsCharacterPass());
        loaded.isHtml = form == WordForm::Html;
        break;
    }
    case SourceKind::Epub: {
        // The archive is read where it lies: only its directory and the files of the book are touched.
        const MappedFile archive(path);
        EpubBook epub = readEpub(archive.bytes(), path, book);
        archive.checkWhole();
        text = unicodeToDevice(epub.text, codePage, &epub.contents);
        // The title stays desktop text: makeEbookDatabase turns it into the code page's bytes.
        if (options.titleFromText && !epub.title.empty())
            loaded.source.title = std::move(epub.title);
        loaded.isHtml = true;
        loaded.notes = std::move(epub.notes);
        loaded.source.contents = std::move(epub.contents);
        loaded.source.hasContents = true;
        break;
    }
    case SourceKind::FictionBook: {
        // Read where it lies: of an archive only its directory and the book's own file are touched.
        const MappedFile file(path);
        if (!file.bytes().starts_with(std::string_view("PK\x03\x04", 4)))
            checkSourceSize(path, file.size(), options);
        Fb2Book fb2 = readFb2(file.bytes(), path, book);
        file.checkWhole();
        text = unicodeToDevice(fb2.text, codePage, &fb2.contents);
        if (options.titleFromText && !fb2.title.empty())
            loaded.source.title = std::move(fb2.title);
        loaded.isHtml = true;
        loaded.source.contents = std::move(fb2.contents);
        loaded.source.hasContents = true;
        break;
    }
    case SourceKind::Text:
    case SourceKind::Html: {
        // Refused by its size before anything is read; one larger than a book's text is taken where
        // it lies, never copied whole (kSourceReadWhole).
        const std::uint64_t size = fileSize(path);
        checkSourceSize(path, size, options);
        if (size <= kSourceReadWhole) {
            Bytes bytes = readFile(path);
            if (const std::string format = asText ? std::string() : binaryFormatOf(bytes); !format.empty())
                throw Error("Cannot convert \"" + path + "\": it is " + format + ", not text");
            text =
                kind == SourceKind::Html
                    ? htmlSourceToDevice(std::move(bytes), options.sourceEncoding, options.sourceEncodingName, codePage)
                    : sourceToDevice(std::move(bytes), options.sourceEncoding, options.sourceEncodingName, codePage);
            break;
        }
        auto mapped = std::make_shared<const MappedFile>(path);
        const std::string_view bytes = mapped->bytes();
        if (const std::string format = asText ? std::string() : binaryFormatOf(bytes); !format.empty())
            throw Error("Cannot convert \"" + path + "\": it is " + format + ", not text");
        const std::optional<SourceReading> reading = readingOf(*mapped, options, kind == SourceKind::Html);
        if (!reading) {
            loaded.source.mapped = std::move(mapped);
            return loaded;
        }
        ConvertedText converted = convertText(bytes.substr(reading->start), reading->from, codePage);
        mapped->checkWhole();
        text = {std::move(converted.text), converted.withoutForm};
        break;
    }
    }
    loaded.source.text = std::move(text.text);
    loaded.withoutForm = text.withoutForm;
    return loaded;
}

} // namespace folidex
