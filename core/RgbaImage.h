#pragma once
// A decoded picture: the one form pictures take between their codecs (Palm bitmaps, PNG, JPEG, GIF)
// and the scaling and dithering between them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace folidex {

struct RgbaImage {
    int width = 0;
    int height = 0;
    // width * height pixels, rows from the top, four bytes a pixel: red, green, blue, alpha (255 opaque).
    std::vector<std::uint8_t> pixels;

    std::size_t at(int x, int y) const { return (static_cast<std::size_t>(y) * width + x) * 4; }
    bool operator==(const RgbaImage&) const = default;
};

} // namespace folidex
