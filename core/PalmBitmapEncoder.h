#pragma once
// Pictures as Palm bitmaps, the form handheld books carry them in: 1, 2 and 4-bit grey (version 1),
// 8-bit colour on the Palm system palette and 16-bit direct colour (version 2), uncompressed (the
// book compresses the record that holds it). Pixels are dithered onto the depth's colours by error
// diffusion; transparent pixels are laid over white, the page's colour, first.
#include "core/Bytes.h"
#include "core/RgbaImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace folidex {

using PalmColour = std::array<std::uint8_t, 3>;

// The depths a Palm bitmap is written in.
constexpr std::array<int, 5> kPalmBitmapDepths{1, 2, 4, 8, 16};

// The colours of a depth of 1, 2, 4 or 8 bits, by index: the grey levels from white (index 0) to
// black, and the 256 colours of the system palette (palmSystemColour), which the bitmaps use without
// a table of their own (FBReader would read one as pixels).
const std::vector<PalmColour>& palmPalette(int depth);

// The index of the colour of the palette nearest to c (in plain RGB distance).
std::uint8_t nearestPaletteIndex(const std::vector<PalmColour>& palette, PalmColour c);

// The largest width x height x depth a bitmap of a handheld book may have (the viewer's bound).
constexpr std::uint64_t kPalmBitmapMaxBits = 480'000 - 1;

// The bitmap of image (width and height 1 to 65535) in depth (one of kPalmBitmapDepths).
// Deterministic: the same pixels give the same bytes.
Bytes encodePalmBitmap(const RgbaImage& image, int depth);

} // namespace folidex
