#pragma once
// Palm bitmaps for tests, written field by field as Palm's file format description lays them out:
// the header of version 0 to 3, a colour table, the direct-colour information of 16-bit version 2,
// and the pixel rows uncompressed or compressed by scan line, RLE or PackBits.
#include "core/Bytes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace folidex::test {

struct PalmBitmapRecipe {
    int width = 1, height = 1;
    int depth = 8;
    int version = 2;
    // Pixel values: indexes, or 5-6-5 colour for 16 bits; width * height of them.
    std::vector<std::uint32_t> pixels;
    std::vector<std::array<std::uint8_t, 3>> colourTable; // empty: none
    int compression = -1;                                 // -1 none, 0 scan line, 1 RLE, 2 PackBits
    bool transparency = false;
    std::uint32_t transparent = 0; // an index, or the 5-6-5 colour
    bool littleEndian = false;     // version 3, 16 bits
    std::uint16_t density = 72;    // version 3
    std::uint32_t next = 0;        // the next rendition's offset, as the version counts it (words or bytes)

    Bytes bytes() const;
};

} // namespace folidex::test
