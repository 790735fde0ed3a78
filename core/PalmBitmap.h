#pragma once
// Palm bitmaps (the handheld's own picture form, in Plucker books and resources) decoded into
// RgbaImage: versions 0 to 3, 1, 2, 4 and 8 bits an index (grey levels from white, the system
// palette of 8 bits, or the bitmap's own colour table) and 16 bits of direct colour (5-6-5), with
// transparency, uncompressed or compressed by scan line, RLE or PackBits. A bitmap may be a family
// chained by its next-bitmap offsets (one rendition per depth and density): the one a desktop shows
// best is taken, the deepest, then the largest.
//
// Pure computation on the buffer: never reads outside it, whatever its bytes. Pixel data cut short
// leaves the rest of the picture at index 0 (white in grey); a header that cannot be read, a depth
// not listed, or a picture larger than kPalmBitmapMaxPixels (or than its compressed bytes can make)
// throws FormatError.
#include "core/RgbaImage.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace folidex {

constexpr std::uint64_t kPalmBitmapMaxPixels = std::uint64_t{1} << 24;

RgbaImage decodePalmBitmap(std::string_view bytes);

// The colour of index i in the system's table for a depth of 1, 2, 4 or 8 bits (red, green, blue).
std::array<std::uint8_t, 3> palmSystemColour(int depth, int index);

} // namespace folidex
