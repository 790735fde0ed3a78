#include "core/PalmBitmap.h"

#include "core/Bytes.h"
#include "core/PalmBitmapEncoder.h"
#include "platform/Pictures.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace folidex {
namespace {

RgbaImage flat(int w, int h, PalmColour c) {
    RgbaImage image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
    return image;
}

// A picture with smooth shades and hard edges: a colour gradient, a grey ramp and a disc.
RgbaImage sample() {
    RgbaImage image{96, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            const bool disc = (x - 70) * (x - 70) + (y - 32) * (y - 32) < 200;
            const auto v = static_cast<std::uint8_t>(x * 255 / 95);
            const PalmColour c =
                disc     ? PalmColour{250, 200, 20}
                : y < 32 ? PalmColour{v, static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>(255 - v)}
                         : PalmColour{v, v, v};
            image.pixels.insert(image.pixels.end(), {c[0], c[1], c[2], 255});
        }
    return image;
}

// The pixel indexes of a bitmap of 1 to 8 bits, read as its header lays them out.
std::vector<int> indexesOf(const Bytes& bitmap) {
    const ByteReader r(bitmap);
    const int w = r.u16(0);
    const int h = r.u16(2);
    const int rowBytes = r.u16(4);
    const int depth = r.u8(8);
    const std::size_t start = 16 + ((r.u16(6) & 0x4000) ? 2 + 4 * r.u16(16) : 0);
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int byte = r.u8(start + static_cast<std::size_t>(rowBytes) * y + x * depth / 8);
            out.push_back(byte >> (8 - depth * (x % (8 / depth) + 1)) & ((1 << depth) - 1));
        }
    return out;
}

TEST(PalmBitmap, FlatAreasComeOutInTheNearestColoursOfThePalette) {
    for (const int depth : {1, 2, 4, 8}) {
        SCOPED_TRACE(depth);
        const std::vector<PalmColour>& palette = palmPalette(depth);
        ASSERT_EQ(palette.size(), std::size_t{1} << depth);
        EXPECT_EQ(palette.front(), (PalmColour{255, 255, 255}));
        // A colour of the palette: every pixel that colour.
        const std::size_t middle = palette.size() / 2 - 1;
        for (int i : indexesOf(encodePalmBitmap(flat(13, 7, palette[middle]), depth)))
            EXPECT_EQ(i, static_cast<int>(middle));
    }
    // A grey between two levels: those two levels alone, mixed in its proportion (0x94 lies a quarter
    // of the way from 0xAA to 0x55, the 2-bit levels 1 and 2: a quarter of the pixels level 2).
    const std::vector<int> mixed = indexesOf(encodePalmBitmap(flat(30, 30, {0x94, 0x94, 0x94}), 2));
    const auto darker = std::count(mixed.begin(), mixed.end(), 2);
    EXPECT_EQ(std::count(mixed.begin(), mixed.end(), 1) + darker, 900);
    EXPECT_NEAR(darker, 233, 20);
    // Off the palette in colour: the nearest entries around it, never a far one.
    const PalmColour orange{0xF0, 0x80, 0x10};
    const std::vector<PalmColour>& system = palmPalette(8);
    for (int i : indexesOf(encodePalmBitmap(flat(20, 20, orange), 8)))
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(int{system[static_cast<std::size_t>(i)][k]} - orange[k]), 0x33) << i;
}

// How far the picture a reader decoded is from the source: the mean difference of the shades of
// 4 x 4 blocks (dithering trades each pixel's colour for the right shade of its neighbourhood), of
// 255; grey depths against the source's grey.
double blockError(const RgbaImage& source, const RgbaImage& decoded, bool grey) {
    double total = 0;
    int blocks = 0;
    for (int by = 0; by + 4 <= source.height; by += 4)
        for (int bx = 0; bx + 4 <= source.width; bx += 4) {
            for (int k = 0; k < 3; ++k) {
                double want = 0, got = 0;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const std::size_t p = source.at(x, y);
                        want +=
                            grey ? (299 * source.pixels[p] + 587 * source.pixels[p + 1] + 114 * source.pixels[p + 2]) /
                                       1000.0
                                 : source.pixels[p + k];
                        got += decoded.pixels[decoded.at(x, y) + k];
                    }
                total += std::abs(want - got) / 16;
            }
            ++blocks;
        }
    return total / (3 * blocks);
}

// The picture in a PPM file ("P6\nW H\nMAXVAL\n" and the pixels), its values brought to 0..255.
RgbaImage fromPpm(const std::string& ppm) {
    std::size_t at = 1; // past the "P"
    int fields[4] = {};
    for (int& f : fields) {
        const std::size_t end = ppm.find_first_of(" \n", at);
        f = std::stoi(ppm.substr(at, end - at));
        at = end + 1;
    }
    RgbaImage image{fields[1], fields[2], {}};
    for (std::size_t i = at; i + 2 < ppm.size(); i += 3) {
        for (int k = 0; k < 3; ++k)
            image.pixels.push_back(static_cast<std::uint8_t>(
                static_cast<unsigned char>(ppm[i + static_cast<std::size_t>(k)]) * 255 / fields[3]));
        image.pixels.push_back(255);
    }
    return image;
}

// Each depth decoded back by our decoder and by netpbm's palmtopnm and compared with the source.
TEST(PalmBitmap, EveryDepthReadBackByBothDecodersShowsThePicture) {
    const RgbaImage source = sample();
    const bool netpbm = cli::have("palmtopnm") && cli::have("ppmtoppm");
    test::TempDir dir;
    struct Case {
        int depth;
        double bound; // measured: 7.3, 3.3, 0.63, 1.4 and 0.67
    };
    for (const Case c : {Case{1, 10}, Case{2, 5}, Case{4, 1.5}, Case{8, 3}, Case{16, 1.5}}) {
        SCOPED_TRACE(c.depth);
        const Bytes bitmap = encodePalmBitmap(source, c.depth);
        EXPECT_LE(blockError(source, decodePalmBitmap(bitmap), c.depth <= 4), c.bound);
        if (!netpbm)
            continue;
        const std::string file = dir.write("p" + std::to_string(c.depth), bitmap);
        const ProcessResult decoded = runProcess("sh", {"-c", "palmtopnm < " + file + " | ppmtoppm"});
        ASSERT_TRUE(decoded.succeeded()) << decoded.output;
        const RgbaImage shown = fromPpm(decoded.output);
        ASSERT_EQ(shown.width, source.width);
        ASSERT_EQ(shown.pixels.size(), source.pixels.size());
        EXPECT_LE(blockError(source, shown, c.depth <= 4), c.bound);
    }
    if (!netpbm)
        GTEST_SKIP() << "netpbm is not installed: our decoder alone read the bitmaps";
}

} // namespace
} // namespace folidex
