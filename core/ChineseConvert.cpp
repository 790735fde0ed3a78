#include "core/ChineseConvert.h"

#include <cstddef>

namespace folidex {

namespace {

// Both tables are linear over every code from their base to their last code: entry i (2 bytes, target
// lead byte first) belongs to the code base + i. The bytes come from resources/chinese/ at build time.
constexpr unsigned kBig2GbBase = 0xA140, kBig2GbLast = 0xF9FE;
constexpr unsigned kGb2BigBase = 0xA1A1, kGb2BigLast = 0xFFFE;

constexpr unsigned char kBig2Gb[] = {
#include "chinese/BIG2GB.inc"
};
constexpr unsigned char kGb2Big[] = {
#include "chinese/GB2BIG.inc"
};

static_assert(sizeof kBig2Gb == 2 * (kBig2GbLast - kBig2GbBase + 1), "BIG2GB must hold 22719 entries");
static_assert(sizeof kGb2Big == 2 * (kGb2BigLast - kGb2BigBase + 1), "GB2BIG must hold 24158 entries");

struct Table {
    const unsigned char* entries;
    unsigned base;
    unsigned count;
};

} // namespace

void convertChinese(Bytes& text, ChineseConversion direction) {
    Table table;
    if (direction == ChineseConversion::Big5ToGb)
        table = {kBig2Gb, kBig2GbBase, sizeof kBig2Gb / 2};
    else if (direction == ChineseConversion::GbToBig5)
        table = {kGb2Big, kGb2BigBase, sizeof kGb2Big / 2};
    else
        return;

    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i + 1 < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead <= 0xA0) {
            ++i;
            continue;
        }
        const unsigned code = lead * 256u + static_cast<unsigned char>(text[i + 1]);
        // A pair below the base or past the last code is no character of the source code page either,
        // so it gets what the tables hold for those: two spaces.
        char first = ' ', second = ' ';
        if (code >= table.base && code - table.base < table.count) {
            const unsigned char* entry = table.entries + 2 * (code - table.base);
            first = static_cast<char>(entry[0]);
            second = static_cast<char>(entry[1]);
        }
        text[i] = first;
        text[i + 1] = second;
        i += 2;
    }
}

} // namespace folidex
