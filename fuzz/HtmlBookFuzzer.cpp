// HTML read as a rich book on any bytes: never a crash or a read outside the input, and what comes
// out passes the rich book's checks (fuzz/RichBookCheck.h).
#include "books/HtmlBook.h"
#include "fuzz/RichBookCheck.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the code page and whether page breaks start chapters.
    HtmlBookSource source;
    source.codePage = data[0] & 1 ? "CP1252" : "UTF-8";
    source.chaptersAtPageBreaks = data[0] & 2;
    source.picture = [](std::string_view src, std::string_view) { return "p-" + std::string(src.substr(0, 8)); };
    if (data[0] & 4)
        source.link = [](std::string_view href) { return href.size() % 2 ? "#l" + std::string(href) : std::string(); };
    fuzz::RichBookCheck book(false);
    const std::string title =
        readHtmlChapters(fuzz::bytesOf(data + 1, size - 1), source, [&](RichChapter c) { book.chapter(std::move(c)); });
    check(book.chapters() >= 1 && isValidUtf8(title));
    return 0;
}
