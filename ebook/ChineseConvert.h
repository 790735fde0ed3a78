#pragma once
// Chinese code conversion between BIG5 and GB2312 through the two conversion tables carried by the
// program ("BIG2GB" and "GB2BIG").
#include "core/Bytes.h"

namespace folidex {

enum ChineseConversion : int {
    ChineseNone = 0,
    ChineseBig5ToGb = 1, // "BIG5 => GB2312"
    ChineseGbToBig5 = 2, // "GB2312 => GB5"
};

// Converts text in place in the given direction; ChineseNone (or any other value) leaves it as it is.
void ConvertChineseText(Bytes& text, int direction);

} // namespace folidex
