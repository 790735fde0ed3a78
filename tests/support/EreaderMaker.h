#pragma once
// eReader books for tests, laid out as the format's description has them: record 0 the 132-byte
// header of the later makers (or the 202-byte one of the earlier, whose DOC text is XORed with 0xA5),
// then the text records, the chapter index, the link index, the pictures ("PNG " and a 32-byte name,
// the PNG at byte 62), the metadata, the footnotes and the sidebars (a record of ids, then one record
// of text each).
#include "core/Bytes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace folidex::test {

struct EreaderRecipe {
    std::string title = "Book";
    std::vector<std::string> text; // PML, one record each
    int compression = 10;          // 2 DOC, 10 zlib; 260 or 272 for an encrypted book
    bool earlier = false;          // the 202-byte header, DOC text XORed with 0xA5
    std::uint16_t encoding = 25152;
    std::vector<std::pair<std::uint32_t, std::string>> chapters; // offset, name
    std::vector<std::pair<std::uint32_t, std::string>> links;
    std::vector<std::pair<std::string, std::string>> pictures;  // name, PNG bytes
    std::vector<std::string> metadata;                          // title, author, ...
    std::vector<std::pair<std::string, std::string>> footnotes; // id, PML
    std::vector<std::pair<std::string, std::string>> sidebars;
    bool newNoteIds = true; // the ids' record as the later makers write it

    Bytes bytes() const;
};

// A small valid PNG of width x height grey pixels.
std::string tinyPng(int width, int height);

} // namespace folidex::test
