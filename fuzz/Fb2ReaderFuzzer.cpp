// The FictionBook reader on any bytes, and the HTML pass over what it gives: never a crash or a read
// outside the input; a book read has text within its bound, every error names the book, and the
// sections' bookmarks land inside the text, in order.
#include "core/Error.h"
#include "ebook/CharacterPass.h"
#include "ebook/EntityTable.h"
#include "ebook/EpubReader.h"
#include "ebook/Fb2Reader.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    try {
        // An archive's first FictionBooks, each on its own, or the one book.
        std::vector<std::string> entries = fb2Entries(input, "fuzz.fb2");
        if (entries.size() > 2)
            entries.resize(2);
        for (const std::string& entry : entries)
            readFb2(input, "fuzz.fb2", entry);
        Fb2Book book = readFb2(input, "fuzz.fb2");
        check(book.text.size() <= kEpubTextMax + kEpubEntryMax);
        for (const Bookmark& m : book.contents)
            check(m.offset <= book.text.size());
        ConversionOptions options;
        options.isHtml = true;
        PassStructure structure;
        structure.codePage = "UTF-8";
        structure.bookmarks = &book.contents;
        std::string title;
        const Bytes text = filterText(book.text, options, standardEntityTable(), title, &structure);
        for (std::size_t i = 0; i < book.contents.size(); ++i)
            check(book.contents[i].offset <= text.size() &&
                  (i == 0 || book.contents[i - 1].offset <= book.contents[i].offset));
    } catch (const Error& e) {
        check(std::string(e.what()).find("\"fuzz.fb2\"") != std::string::npos);
    }
    return 0;
}
