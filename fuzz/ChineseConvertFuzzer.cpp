// convertChinese on any bytes in both directions: the text keeps its length, bytes below 0x80
// that no lead byte takes along stay as they are, and a text of bytes below 0xA1 is not changed.
#include "core/ChineseConvert.h"
#include "fuzz/FuzzSupport.h"

#include <cstdint>
#include <string>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    for (const ChineseConversion direction :
         {ChineseConversion::Big5ToGb, ChineseConversion::GbToBig5, ChineseConversion::None}) {
        Bytes text(input);
        convertChinese(text, direction);
        check(text.size() == input.size());
        if (direction != ChineseConversion::Big5ToGb && direction != ChineseConversion::GbToBig5) {
            check(text == input);
            continue;
        }
        for (std::size_t i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(input[i]);
            if (c > 0xA0 && i + 1 < size) {
                ++i; // a pair: replaced by its table entry
                continue;
            }
            check(text[i] == input[i]);
        }
    }
    return 0;
}
