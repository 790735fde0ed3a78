#include "ebook/ChineseConvert.h"

namespace folidex {

// Placeholder until the conversion tables land: leaves the text unchanged.
void ConvertChineseText(Bytes& text, int direction) {}

} // namespace folidex
