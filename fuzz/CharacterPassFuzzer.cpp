// The character pass (line breaks, tabs, spaces, HTML tags and entities) on any bytes, with the
// options the first two bytes pick: never a crash or a read outside the input, no NUL byte in the
// text, a title no longer than the pass keeps, and the same text on a second run and over its own
// buffer; with the book's structure, bookmarks that stay inside the text and in order.
#include "ebook/CharacterPass.h"
#include "ebook/EntityTable.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t a = data[0], b = data[1];
    ConversionOptions o;
    o.removeLineBreaks = static_cast<LineBreakRemoval>(a & 3);
    o.translateLineBreaks = static_cast<LineBreakTranslation>((a >> 2) % 3);
    o.tabs = static_cast<TabHandling>((a >> 4) % 3);
    o.trim = static_cast<SpaceTrim>((a >> 6) & 3);
    o.lineBreaksPerTab = b % 10 + 1;
    o.spacesPerTab = b % 49 + 2;
    o.isHtml = b & 1;
    o.compress = b & 2;
    o.removeHtmlTags = b & 4;
    o.ignoreSingleLineBreaks = b & 8;
    o.convertHtmlEntities = b & 16;
    o.removeAllSpaces = b & 32;
    const std::string_view input = fuzz::bytesOf(data + 2, size - 2);
    std::string title = (b & 64) ? "given" : "";
    const Bytes text = filterText(input, o, standardEntityTable(), title);
    check(text.find('\0') == std::string::npos);
    check(title.size() <= kTitleTakeMax || title == "given");
    std::string title2 = (b & 64) ? "given" : "";
    check(filterText(input, o, standardEntityTable(), title2) == text && title2 == title);
    Bytes own(input);
    std::string title3 = (b & 64) ? "given" : "";
    filterTextInPlace(own, o, standardEntityTable(), title3);
    check(own == text && title3 == title);

    // With the book's structure: headings found, bookmarks of the input carried, references into
    // UTF-8. The bookmarks land inside the text, in order, and the text is the same as over its own
    // buffer.
    if (b & 128) {
        PassStructure structure;
        structure.codePage = "UTF-8";
        structure.headings = true;
        std::vector<Bookmark> marks;
        for (std::size_t at = 0; at <= input.size(); at += 97)
            marks.push_back({"m", at});
        structure.bookmarks = &marks;
        std::string t4;
        const Bytes structured = filterText(input, o, standardEntityTable(), t4, &structure);
        for (std::size_t i = 0; i < marks.size(); ++i)
            check(marks[i].offset <= structured.size() && (i == 0 || marks[i - 1].offset <= marks[i].offset));
        std::vector<Bookmark> marks2;
        for (std::size_t at = 0; at <= input.size(); at += 97)
            marks2.push_back({"m", at});
        PassStructure again = structure;
        again.bookmarks = &marks2;
        Bytes inPlace(input);
        std::string t5;
        filterTextInPlace(inPlace, o, standardEntityTable(), t5, &again);
        check(inPlace == structured && marks2 == marks);
    }
    return 0;
}
