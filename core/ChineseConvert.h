#pragma once
// Chinese code conversion between BIG5 and GB2312 through the two conversion tables carried by the
// program ("BIG2GB" and "GB2BIG").
#include "core/Bytes.h"
#include "core/Choice.h"

namespace folidex {

enum class ChineseConversion {
    None,
    Big5ToGb, // "BIG5 => GB2312"
    GbToBig5, // "GB2312 => GB5"
};

template <> struct Choice<ChineseConversion> {
    static constexpr std::array<ChoiceWord<ChineseConversion>, 3> words{{
        {ChineseConversion::None, "none"},
        {ChineseConversion::Big5ToGb, "big5-to-gb"},
        {ChineseConversion::GbToBig5, "gb-to-big5"},
    }};
};
static_assert(choiceWordsInOrder<ChineseConversion>());

// Converts text in place in the given direction; None leaves it as it is.
//
// The bytes are read from first to last. A byte above 0xA0 that has another byte after it forms a
// pair with that byte, whatever it is, and the pair is replaced by its table entry: the target
// character, or two spaces where the target code page has no counterpart or the pair is no character
// of the source code page (also for pairs outside the table's range, such as BIG5 A1 0A or FA 40, or
// GB2312 FF FF). Every other byte (ASCII, control bytes, 0x80 to 0xA0, a lead byte at the very end) is
// kept, and the byte after it is looked at afresh. The text keeps its length; nothing is read or
// written outside it, whatever the bytes. Works the same on a whole e-book text and on a title.
void convertChinese(Bytes& text, ChineseConversion direction);

} // namespace folidex
