// A plain book of any kind the retrieval reads (DOC, TealDoc, zTXT), from any bytes, out to EPUB and
// HTML in memory: the reader never crashes or throws anything but FormatError; the shaped book keeps
// its promises (UTF-8 text without control characters but tabs, at least one chapter, none holding
// more than a part's text, chapter ids unique, every note referred to given, every navigation entry
// leading to a chapter); and both writers make a document of their kind that they know as their own.
// The byte at 32 picks the code page, whether TealDoc's tags go and whether they are drawn.
#include "books/DatabaseKind.h"
#include "core/Error.h"
#include "core/RichBook.h"
#include "fuzz/FuzzSupport.h"
#include "transfer/BookExport.h"
#include "transfer/EpubWriter.h"
#include "transfer/ExtractText.h"
#include "transfer/HtmlWriter.h"

#include <cstdint>
#include <set>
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
    RichBook shaped;
    shapePlainBook(std::move(book), {docTitle(bytes), 0, codePage}, pick & 8, shaped);

    check(validUtf8(shaped.description.title) && !shaped.description.title.empty());
    check(!shaped.chapters.empty());
    std::set<std::string> ids;
    std::set<std::string> noteRefs;
    for (const RichChapter& chapter : shaped.chapters) {
        check(validUtf8(chapter.title));
        if (!chapter.id.empty())
            check(ids.insert(chapter.id).second);
        std::size_t text = 0;
        for (const Block& block : chapter.blocks) {
            check(block.kind != Block::Kind::Paragraph || !block.inlines.empty());
            for (const Inline& in : block.inlines) {
                check(validUtf8(in.text));
                for (const char c : in.text)
                    check(static_cast<unsigned char>(c) >= 0x20 || c == '\t');
                text += in.text.size();
                if (in.kind == Inline::Kind::NoteRef)
                    noteRefs.insert(in.id);
            }
        }
        check(text <= kShapedChapterText + 4 * 1024); // a part's paragraphs, never the whole of a long chapter
    }
    for (const RichNote& note : shaped.notes)
        noteRefs.erase(note.id);
    check(noteRefs.empty()); // every reference has its note
    for (const NavigationEntry& entry : shaped.navigation)
        check(entry.target.size() > 1 && ids.count(entry.target.substr(1)));

    const Bytes epub = writeEpub(shaped);
    check(epub.compare(0, 4, "PK\x03\x04") == 0);
    check(endsOurEpub(std::string_view(epub).substr(epub.size() - std::min<std::size_t>(epub.size(), 512))));
    const Bytes html = writeHtml(shaped);
    check(startsOurHtml(html) && validUtf8(html));
    return 0;
}
