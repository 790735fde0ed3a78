// Palm bitmaps decoded: every depth, version and compression on pixel values, colour tables and
// transparency, the best rendition of a family, netpbm's palmtopnm as an outside reader where it is
// installed, and what damaged bitmaps give.
#include "core/PalmBitmap.h"

#include "core/Error.h"
#include "support/PalmBitmapMaker.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace folidex {
namespace {

using test::PalmBitmapRecipe;

using Rgba = std::array<int, 4>;

Rgba pixel(const RgbaImage& image, int x, int y) {
    const std::size_t at = image.at(x, y);
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

PalmBitmapRecipe recipe(int depth, int version, std::vector<std::uint32_t> pixels) {
    PalmBitmapRecipe s;
    s.depth = depth;
    s.version = version;
    s.width = static_cast<int>(pixels.size());
    s.pixels = std::move(pixels);
    return s;
}

TEST(PalmBitmap, PixelValuesOfEveryDepth) {
    struct Case {
        PalmBitmapRecipe bitmap;
        std::vector<Rgba> pixels;
    };
    PalmBitmapRecipe table = recipe(4, 1, {0, 1, 2});
    table.colourTable = {{10, 20, 30}, {40, 50, 60}};
    PalmBitmapRecipe indexed = recipe(8, 2, {7, 9});
    indexed.transparency = true;
    indexed.transparent = 9;
    PalmBitmapRecipe direct = recipe(16, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    direct.transparency = true;
    direct.transparent = 0x07E0;
    PalmBitmapRecipe v3 = recipe(16, 3, {0xF800, 0x1234});
    v3.littleEndian = true;
    v3.transparency = true;
    v3.transparent = 0x1234;
    const Case cases[] = {
        {recipe(1, 0, {0, 1, 1, 0}), {{255, 255, 255, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}}},
        {recipe(2, 1, {0, 1, 2, 3}), {{255, 255, 255, 255}, {170, 170, 170, 255}, {85, 85, 85, 255}, {0, 0, 0, 255}}},
        {recipe(4, 1, {0, 5, 15}), {{255, 255, 255, 255}, {170, 170, 170, 255}, {0, 0, 0, 255}}},
        // The system palette: the first web colours, the greys, the Windows colours, black after them.
        {recipe(8, 1, {0, 1, 6, 107, 108, 214, 215, 224, 225, 229, 230, 255}),
         {{255, 255, 255, 255},
          {255, 204, 255, 255},
          {255, 255, 204, 255},
          {0, 0, 153, 255},
          {255, 255, 102, 255},
          {0, 51, 0, 255},
          {17, 17, 17, 255},
          {238, 238, 238, 255},
          {192, 192, 192, 255},
          {0, 128, 128, 255},
          {0, 0, 0, 255},
          {0, 0, 0, 255}}},
        {table, {{10, 20, 30, 255}, {40, 50, 60, 255}, {0, 0, 0, 255}}},
        {indexed, {{255, 204, 204, 255}, {255, 102, 204, 0}}},
        {direct, {{255, 0, 0, 255}, {0, 255, 0, 0}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {v3, {{255, 0, 0, 255}, {16, 69, 165, 0}}},
    };
    for (const Case& c : cases) {
        const RgbaImage image = decodePalmBitmap(c.bitmap.bytes());
        ASSERT_EQ(image.width, c.bitmap.width);
        ASSERT_EQ(image.height, 1);
        for (int x = 0; x < image.width; ++x)
            EXPECT_EQ(pixel(image, x, 0), c.pixels[x])
                << "depth " << c.bitmap.depth << " version " << c.bitmap.version << " pixel " << x;
    }
}

// A picture with runs and noise, so every compression meets both.
PalmBitmapRecipe noisy(int depth, int version, int width, int height, unsigned seed) {
    PalmBitmapRecipe s;
    s.depth = depth;
    s.version = version;
    s.width = width;
    s.height = height;
    std::mt19937 random(seed);
    // Of 8 bits, the indexes palmtopnm knows: the palette's colours, not the black after them.
    const std::uint32_t values = depth == 16 ? 0x10000 : depth == 8 ? 231 : 1u << depth;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.pixels.push_back(x < width / 3         ? static_cast<std::uint32_t>(y % 3) % values
                               : y % 4 == 1 && y > 0 ? s.pixels[s.pixels.size() - width]
                                                     : random() % values);
    return s;
}

TEST(PalmBitmap, EveryCompressionGivesTheSamePixels) {
    for (const int depth : {1, 2, 4, 8, 16})
        for (const int version : {2, 3}) {
            PalmBitmapRecipe s = noisy(depth, version, 37, 9, static_cast<unsigned>(depth * 10 + version));
            const RgbaImage plain = decodePalmBitmap(s.bytes());
            for (const int compression : {0, 1, 2}) {
                s.compression = compression;
                EXPECT_EQ(decodePalmBitmap(s.bytes()), plain)
                    << "depth " << depth << " version " << version << " compression " << compression;
            }
        }
}

TEST(PalmBitmap, FamilyGivesItsDeepestThenLargestRendition) {
    PalmBitmapRecipe grey = recipe(2, 1, {3, 3});
    PalmBitmapRecipe colour = recipe(8, 2, {5, 5});
    PalmBitmapRecipe doubled = recipe(8, 3, {5, 5, 5, 5});
    doubled.density = 144;
    // Each rendition starts at a multiple of four bytes, where the one before it says.
    const auto padded = [](Bytes b) {
        b.resize((b.size() + 3) / 4 * 4, '\0');
        return b;
    };
    grey.next = static_cast<std::uint32_t>(padded(grey.bytes()).size() / 4);
    colour.next = static_cast<std::uint32_t>(padded(colour.bytes()).size() / 4);
    // A marker of the high-density renditions (16 bytes, a depth of 0xFF), then the double-density one.
    Bytes marker(16, '\0');
    marker[8] = '\xFF';
    marker[9] = 1;
    const Bytes family = padded(grey.bytes()) + padded(colour.bytes()) + marker + doubled.bytes();
    const RgbaImage image = decodePalmBitmap(family);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(pixel(image, 0, 0), (Rgba{255, 0, 255, 255}));
}

TEST(PalmBitmap, DamagedBitmapsAreRefusedOrReadAsFarAsTheyGo) {
    EXPECT_THROW(decodePalmBitmap("short"), FormatError);
    PalmBitmapRecipe s = recipe(8, 2, {1, 2, 3});
    Bytes b = s.bytes();
    b[8] = 3; // three bits a pixel
    EXPECT_THROW(decodePalmBitmap(b), FormatError);
    b = s.bytes();
    b[4] = b[5] = 0; // rows of no bytes
    EXPECT_THROW(decodePalmBitmap(b), FormatError);
    // A compressed bitmap of 65535 x 65535 pixels in a few bytes.
    s.compression = 1;
    b = s.bytes();
    b[0] = b[1] = b[2] = b[3] = '\xFF';
    b[4] = '\xFF';
    b[5] = '\xFE';
    EXPECT_THROW(decodePalmBitmap(b), FormatError);
    // Pixel data cut short: the rest is index 0.
    s.compression = -1;
    b = s.bytes();
    b.resize(b.size() - 2);
    const RgbaImage cut = decodePalmBitmap(b);
    EXPECT_EQ(pixel(cut, 2, 0), (Rgba{255, 255, 255, 255}));
    // A colour table longer than the bitmap.
    s.colourTable = {{1, 2, 3}};
    b = s.bytes();
    b[17] = '\x40';
    b.resize(30);
    EXPECT_THROW(decodePalmBitmap(b), FormatError);
}

// netpbm's reader of Palm bitmaps on the same bitmaps, where it is installed.
TEST(PalmBitmap, ReadAsPalmtopnmReadsThem) {
    if (std::system("command -v palmtopnm >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "netpbm's palmtopnm is not installed";
    test::TempDir dir;
    int checked = 0;
    for (const int depth : {1, 2, 4, 8, 16})
        for (const int compression : {-1, 0, 1, 2}) {
            for (const int version : {1, 2, 3}) {
                if ((version == 1 && (depth == 16 || compression > 0)))
                    continue;
                PalmBitmapRecipe s = noisy(depth, version, 21, 5, static_cast<unsigned>(depth + compression));
                s.compression = compression;
                const std::string in = dir.write("in.palm", s.bytes());
                const std::string out = dir.file("out.pnm");
                ASSERT_EQ(std::system(("palmtopnm -plain < " + in + " > " + out).c_str()), 0)
                    << "depth " << depth << " version " << version << " compression " << compression;
                std::istringstream pnm(test::readAll(out));
                std::string magic;
                int width = 0, height = 0, maxval = 1;
                pnm >> magic >> width >> height;
                if (magic != "P1")
                    pnm >> maxval;
                const RgbaImage image = decodePalmBitmap(s.bytes());
                ASSERT_EQ(width, image.width);
                ASSERT_EQ(height, image.height);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        Rgba want{0, 0, 0, 255};
                        if (magic == "P3") {
                            pnm >> want[0] >> want[1] >> want[2];
                        } else if (magic == "P1") {
                            char v = '0';
                            pnm >> v; // a plain bitmap's digits stand without spaces
                            const int grey = v == '1' ? 0 : 255;
                            want = {grey, grey, grey, 255};
                        } else {
                            int v = 0;
                            pnm >> v;
                            const int grey = v * 255 / maxval;
                            want = {grey, grey, grey, 255};
                        }
                        // 5 and 6 bits of colour widened to 8 may differ by one between two readers.
                        const Rgba got = pixel(image, x, y);
                        if (depth == 16)
                            for (int k = 0; k < 3; ++k)
                                if (std::abs(got[k] - want[k]) <= 1)
                                    want[k] = got[k];
                        ASSERT_EQ(got, want) << "depth " << depth << " version " << version << " compression "
                                             << compression << " at " << x << "," << y;
                    }
                ++checked;
            }
        }
    EXPECT_EQ(checked, 48);
}

} // namespace
} // namespace folidex
