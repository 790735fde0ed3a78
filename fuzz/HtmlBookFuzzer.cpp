// HTML read as a rich book on any bytes: never a crash or a read outside the input; the text that
// comes out is UTF-8 without control characters, every anchor and chapter id is given once, links lead
// into the book or have a scheme, and the blocks' levels, widths, indents and spans are in range.
#include "core/ByteText.h"
#include "ebook/HtmlBook.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <set>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

namespace {

struct Checker {
    std::set<std::string> ids;

    void id(const std::string& id) {
        if (!id.empty())
            check(ids.insert(id).second);
    }
    void text(const std::string& t) {
        check(isValidUtf8(t));
        for (const char c : t)
            check(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    }
    void inlines(const std::vector<Inline>& list) {
        for (const Inline& i : list) {
            text(i.text);
            check(i.link.empty() || i.link[0] == '#' || i.link.find(':') != std::string::npos);
            if (i.kind == Inline::Kind::Anchor)
                id(i.id);
            if (i.kind == Inline::Kind::Picture)
                check(!i.id.empty());
        }
    }
    void block(const Block& b) {
        id(b.id);
        check(b.indent >= 0 && b.indent <= 50 && b.width >= 1 && b.width <= 100);
        if (b.kind == Block::Kind::Heading)
            check(b.level >= 1 && b.level <= 6);
        if (b.kind == Block::Kind::ListItem)
            check(b.level >= 1);
        if (b.kind == Block::Kind::Picture)
            check(!b.picture.empty());
        inlines(b.inlines);
        for (const TableRow& row : b.rows)
            for (const TableCell& cell : row.cells) {
                check(cell.columnSpan >= 1 && cell.rowSpan >= 1);
                inlines(cell.inlines);
            }
    }
};

} // namespace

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
    Checker checker;
    std::size_t chapters = 0;
    const std::string title = readHtmlChapters(fuzz::bytesOf(data + 1, size - 1), source, [&](RichChapter c) {
        ++chapters;
        checker.id(c.id);
        checker.text(c.title);
        for (const Block& b : c.blocks)
            checker.block(b);
    });
    check(chapters >= 1 && isValidUtf8(title));
    return 0;
}
