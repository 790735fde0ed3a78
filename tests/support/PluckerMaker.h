#pragma once
// Plucker documents for tests, laid out as the Plucker viewer's database format describes them: the
// index record (compression, reserved records), then records of an 8-byte header (uid, paragraphs,
// size, type, flags): text pages with their paragraph headers, bitmaps, tables, URL, mailto, metadata
// and bookmark records, compressed where their type says so.
#include "core/Bytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace folidex::test {

struct PluckerRecord {
    std::uint16_t uid = 0;
    std::uint8_t type = 0; // 0 text, 1 text compressed, 2 bitmap, 3 bitmap compressed, ...
    std::uint8_t flags = 0;
    std::vector<std::string> paragraphs; // a text page's paragraphs, functions and all
    std::string data;                    // any other record's data
};

struct PluckerRecipe {
    std::string name = "Plucked";
    int compression = 2;                                           // 1 DOC, 2 zlib
    std::vector<std::pair<std::uint16_t, std::uint16_t>> reserved; // name, uid
    std::vector<PluckerRecord> records;

    Bytes bytes() const;
};

// A function of the text: a zero byte, the code (its low three bits the count of arguments) and its
// arguments, each a byte.
std::string fn(std::uint8_t code, std::initializer_list<int> arguments = {});

// Two bytes, big-endian.
std::string be16(int value);

} // namespace folidex::test
