#include "core/PalmBitmapEncoder.h"

#include "core/Error.h"
#include "core/PalmBitmap.h"

#include <algorithm>
#include <string>

namespace folidex {

namespace {

constexpr std::uint16_t kDirectColour = 0x0400;
constexpr std::uint8_t kNoCompression = 0xFF;

// The table the decoder shows a bitmap without its own in.
std::vector<PalmColour> systemTable(int depth) {
    std::vector<PalmColour> p;
    for (int i = 0; i < 1 << depth; ++i)
        p.push_back(palmSystemColour(depth, i));
    return p;
}

// The picture over white, as signed values the diffusion may push past 0..255.
std::vector<int> overWhite(const RgbaImage& image) {
    std::vector<int> out(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t p = 0; p < out.size() / 3; ++p) {
        const std::uint8_t* px = &image.pixels[4 * p];
        for (int c = 0; c < 3; ++c)
            out[3 * p + c] = (px[c] * px[3] + 255 * (255 - px[3]) + 127) / 255;
    }
    return out;
}

// Floyd and Steinberg's error diffusion, rows in alternate directions. channels: 1 (grey) or 3;
// pick(values) chooses the output for a pixel's values (clamped) and returns what it shows.
template <int Channels, class Pick> void diffuse(std::vector<int>& v, int width, int height, Pick pick) {
    const auto at = [width](int x, int y) { return (static_cast<std::size_t>(y) * width + x) * Channels; };
    for (int y = 0; y < height; ++y) {
        const bool forward = y % 2 == 0;
        const int step = forward ? 1 : -1;
        for (int i = 0; i < width; ++i) {
            const int x = forward ? i : width - 1 - i;
            std::array<int, Channels> want;
            for (int c = 0; c < Channels; ++c)
                want[c] = std::clamp(v[at(x, y) + c], 0, 255);
            const std::array<int, Channels> shown = pick(x, y, want);
            for (int c = 0; c < Channels; ++c) {
                const int e = v[at(x, y) + c] - shown[c];
                const auto spread = [&](int dx, int dy, int weight) {
                    const int nx = x + dx * step;
                    const int ny = y + dy;
                    if (nx >= 0 && nx < width && ny < height)
                        v[at(nx, ny) + c] += e * weight / 16;
                };
                spread(1, 0, 7);
                spread(-1, 1, 3);
                spread(0, 1, 5);
                spread(1, 1, 1);
            }
        }
    }
}

void appendHeader(Bytes& out, int width, int height, std::size_t rowBytes, std::uint16_t flags, int depth,
                  int version) {
    appendBE(out, width, 2);
    appendBE(out, height, 2);
    appendBE(out, static_cast<std::int64_t>(rowBytes), 2);
    appendBE(out, flags, 2);
    appendBE(out, depth, 1);
    appendBE(out, version, 1);
    appendBE(out, 0, 2); // no bitmap for another depth follows
    appendBE(out, 0, 1); // transparent index: none
    appendBE(out, version >= 2 ? kNoCompression : 0, 1);
    appendBE(out, 0, 2);
}

} // namespace

const std::vector<PalmColour>& palmPalette(int depth) {
    static const std::vector<PalmColour> one = systemTable(1);
    static const std::vector<PalmColour> two = systemTable(2);
    static const std::vector<PalmColour> four = systemTable(4);
    static const std::vector<PalmColour> eight = systemTable(8);
    switch (depth) {
    case 1:
        return one;
    case 2:
        return two;
    case 4:
        return four;
    case 8:
        return eight;
    default:
        throw Error("no palette for a depth of " + std::to_string(depth) + " bits");
    }
}

std::uint8_t nearestPaletteIndex(const std::vector<PalmColour>& palette, PalmColour c) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) {
            const int diff = int{palette[i][k]} - c[k];
            d += diff * diff;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

Bytes encodePalmBitmap(const RgbaImage& image, int depth) {
    const int w = image.width;
    const int h = image.height;
    if (w < 1 || h < 1 || w > 0xFFFF || h > 0xFFFF || image.pixels.size() != static_cast<std::size_t>(w) * h * 4)
        throw Error("a picture of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels cannot be a Palm bitmap");
    if (std::find(kPalmBitmapDepths.begin(), kPalmBitmapDepths.end(), depth) == kPalmBitmapDepths.end())
        throw Error("no Palm bitmap has a depth of " + std::to_string(depth) + " bits");
    // Rows are whole 16-bit words.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * depth + 15) / 16 * 2;
    if (rowBytes > 0xFFFF)
        throw Error("a picture " + std::to_string(w) + " pixels wide is too wide for a Palm bitmap");
    std::vector<int> values = overWhite(image);
    Bytes out;

    if (depth == 16) {
        appendHeader(out, w, h, rowBytes, kDirectColour, 16, 2);
        appendBE(out, 5, 1); // red, green and blue bits
        appendBE(out, 6, 1);
        appendBE(out, 5, 1);
        appendBE(out, 0, 1);
        appendBE(out, 0, 4); // transparent colour: none used
        const std::size_t start = out.size();
        out.resize(start + rowBytes * h);
        diffuse<3>(values, w, h, [&](int x, int y, std::array<int, 3> c) {
            const int r = (c[0] * 31 + 127) / 255;
            const int g = (c[1] * 63 + 127) / 255;
            const int b = (c[2] * 31 + 127) / 255;
            const std::size_t at = start + rowBytes * y + 2 * x;
            const int word = r << 11 | g << 5 | b;
            out[at] = static_cast<char>(word >> 8);
            out[at + 1] = static_cast<char>(word & 0xFF);
            return std::array<int, 3>{(r * 255 + 15) / 31, (g * 255 + 31) / 63, (b * 255 + 15) / 31};
        });
        return out;
    }

    const std::vector<PalmColour>& palette = palmPalette(depth);
    std::vector<std::uint8_t> indexes(static_cast<std::size_t>(w) * h);
    if (depth == 8) {
        // On the system palette, as every reader knows it: FBReader reads a bitmap's own table as
        // its pixels.
        appendHeader(out, w, h, rowBytes, 0, 8, 2);
        diffuse<3>(values, w, h, [&](int x, int y, std::array<int, 3> c) {
            const std::uint8_t i =
                nearestPaletteIndex(palette, {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                                              static_cast<std::uint8_t>(c[2])});
            indexes[static_cast<std::size_t>(y) * w + x] = i;
            return std::array<int, 3>{palette[i][0], palette[i][1], palette[i][2]};
        });
    } else {
        appendHeader(out, w, h, rowBytes, 0, depth, 1);
        // Grey by the eye's weights of the primaries.
        std::vector<int> grey(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < grey.size(); ++i)
            grey[i] = (299 * values[3 * i] + 587 * values[3 * i + 1] + 114 * values[3 * i + 2] + 500) / 1000;
        const int levels = 1 << depth;
        diffuse<1>(grey, w, h, [&](int x, int y, std::array<int, 1> g) {
            // Index 0 is white: the level nearest to the grey, counted from white.
            const int i = ((255 - g[0]) * (levels - 1) + 127) / 255;
            indexes[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(i);
            return std::array<int, 1>{palette[static_cast<std::size_t>(i)][0]};
        });
    }
    // Pixels packed from the most significant bits, the leftmost first.
    const std::size_t start = out.size();
    out.resize(start + rowBytes * h);
    const int perByte = 8 / depth;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int shift = 8 - depth * (x % perByte + 1);
            char& b = out[start + rowBytes * y + x / perByte];
            b = static_cast<char>(static_cast<unsigned char>(b) | indexes[static_cast<std::size_t>(y) * w + x]
                                                                      << shift);
        }
    return out;
}

} // namespace folidex
