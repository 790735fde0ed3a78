// A book of any kind the retrieval reads (DOC, TealDoc, zTXT), from any bytes, out to EPUB and HTML
// in memory: the reader never crashes or throws anything but FormatError; the shaped book keeps its
// promises (UTF-8 lines without blank ones or control characters but tabs, chapters in order covering
// the whole text, at least one, annotations in order inside it); and both writers make a document of their kind
// that they know as their own. The byte at 32 picks the code page and whether TealDoc's tags go.
#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "info/DatabaseKind.h"
#include "transfer/BookExport.h"
#include "transfer/EpubWriter.h"
#include "transfer/ExtractText.h"
#include "transfer/HtmlWriter.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80             ? 1
                              : (c & 0xE0) == 0xC0 ? 2
                              : (c & 0xF0) == 0xE0 ? 3
                              : (c & 0xF8) == 0xF0 ? 4
                                                   : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    if (bookFormat(bytes) == BookFormat::None)
        return 0;
    const std::uint8_t pick = size > 32 ? data[32] : 0;
    const char* const codePages[] = {"CP1252", "CP1251", "CP936", "UTF-8"};
    const std::string codePage = codePages[pick & 3];
    ExtractOptions options;
    options.encoding = TextEncoding::Utf8;
    options.stripTags = pick & 4;
    Book book;
    try {
        book = extractedBook(bytes, options, codePage);
    } catch (const FormatError&) {
        return 0; // a zTXT book whose text is damaged
    }
    const ExportBook shaped = prepareExport(std::move(book), {docTitle(bytes), 0, codePage});

    check(validUtf8(shaped.text) && validUtf8(shaped.title));
    check(shaped.text.empty() || shaped.text.back() == '\n');
    check(shaped.text.find("\n\n") == std::string::npos && shaped.text.rfind('\n', 0) == std::string::npos);
    for (const char c : shaped.text)
        check(static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t');
    check(!shaped.chapters.empty());
    std::size_t at = 0;
    for (const ExportChapter& chapter : shaped.chapters) {
        check(chapter.begin == at && (chapter.end > chapter.begin || shaped.text.empty()));
        check(validUtf8(chapter.title));
        at = chapter.end;
    }
    check(at == shaped.text.size());
    std::size_t last = 0;
    for (const Annotation& note : shaped.annotations) {
        check(note.offset >= last && note.offset <= shaped.text.size());
        last = note.offset;
    }

    const Bytes epub = writeEpub(shaped);
    check(epub.compare(0, 4, "PK\x03\x04") == 0);
    check(endsOurEpub(std::string_view(epub).substr(epub.size() - std::min<std::size_t>(epub.size(), 512))));
    const Bytes html = writeHtml(shaped);
    check(startsOurHtml(html) && validUtf8(html));
    return 0;
}
