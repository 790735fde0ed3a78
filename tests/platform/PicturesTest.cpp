#include "platform/Pictures.h"

#include "core/Error.h"
#include "support/TestSupport.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace folidex {
namespace {

std::string picture(const char* name) {
    return test::readAll(test::sourceDir() + "/tests/data/pictures/" + name);
}

RgbaImage filled(int w, int h, const std::function<std::array<std::uint8_t, 4>(int, int)>& colour) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = colour(x, y);
            std::copy(c.begin(), c.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(image.at(x, y)));
        }
    return image;
}

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y) {
    const std::size_t i = image.at(x, y);
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

int distance(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
    int d = 0;
    for (int i = 0; i < 4; ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

TEST(Pictures, PngKeepsEveryPixelInTheSmallestFormThatHoldsThem) {
    // Grey, grey with alpha, colour, colour with alpha: each comes back exactly, in its PNG colour type.
    struct Case {
        std::array<std::uint8_t, 4> a, b;
        int colourType;
    };
    for (const Case& c : {Case{{10, 10, 10, 255}, {200, 200, 200, 255}, 0}, Case{{10, 10, 10, 255}, {90, 90, 90, 0}, 4},
                          Case{{10, 20, 30, 255}, {200, 100, 0, 255}, 2}, Case{{10, 20, 30, 128}, {0, 0, 0, 0}, 6}}) {
        const RgbaImage image = filled(7, 5, [&](int x, int y) { return (x + y) % 2 ? c.a : c.b; });
        const Bytes png = encodePng(image);
        EXPECT_EQ(pictureKindOf(png), PictureKind::Png);
        EXPECT_EQ(static_cast<int>(png[25]), c.colourType); // IHDR's colour type
        EXPECT_EQ(decodePicture(png), image);
        EXPECT_EQ(readPictureSize(png), (PictureSize{7, 5}));
    }
}

TEST(Pictures, JpegInColourAndInInksAndReducedWhenLessIsWanted) {
    for (const char* name : {"halves.jpg", "halves-cmyk.jpg"}) {
        SCOPED_TRACE(name);
        const std::string jpeg = picture(name);
        EXPECT_EQ(readPictureSize(jpeg), (PictureSize{64, 48}));
        const RgbaImage image = decodePicture(jpeg);
        ASSERT_EQ(image.width, 64);
        EXPECT_LE(distance(pixel(image, 8, 24), {200, 40, 40, 255}), 12);
        EXPECT_LE(distance(pixel(image, 56, 24), {40, 40, 200, 255}), 12);
    }
    // 16 x 12 wanted: a quarter of each side decodes, 16 x 12, still the two halves.
    PictureLimits fit;
    fit.fitWidth = 16;
    fit.fitHeight = 16;
    const RgbaImage small = decodePicture(picture("halves.jpg"), fit);
    EXPECT_EQ(small.width, 16);
    EXPECT_EQ(small.height, 12);
    EXPECT_LE(distance(pixel(small, 2, 6), {200, 40, 40, 255}), 16);
}

TEST(Pictures, GifFirstFrameOnItsScreenWithItsTransparencyAndInterlacedRowsInPlace) {
    // A 30 x 20 screen; a 20 x 16 interlaced frame at (5, 3): black on its left half, transparent on
    // its right, one red pixel in its last corner.
    const RgbaImage image = decodePicture(picture("framed.gif"));
    ASSERT_EQ(image.width, 30);
    ASSERT_EQ(image.height, 20);
    EXPECT_EQ(pixel(image, 0, 0)[3], 0); // outside the frame
    for (int y = 3; y < 19; ++y)
        EXPECT_EQ(pixel(image, 5, y), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << y;
    EXPECT_EQ(pixel(image, 20, 10)[3], 0);
    EXPECT_EQ(pixel(image, 24, 18), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
}

TEST(Pictures, RefusedBeyondThePixelLimitAndWhenDamaged) {
    const Bytes png = encodePng(filled(40, 30, [](int x, int) {
        return std::array<std::uint8_t, 4>{uint8_t(x), 0, 0, 255};
    }));
    PictureLimits tight;
    tight.maxPixels = 100;
    for (const std::string& bytes : {png, picture("halves.jpg"), picture("framed.gif")}) {
        EXPECT_THROW(decodePicture(bytes, tight), FormatError);
        // Cut inside its header: an error. Cut later: an error, or the picture at its size with what
        // its bytes held (viewers show a picture cut short so), never a crash or a read past the end.
        const std::optional<PictureSize> size = readPictureSize(bytes);
        for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{12}})
            EXPECT_THROW(decodePicture(std::string_view(bytes).substr(0, cut)), FormatError) << cut;
        for (std::size_t cut = 13; cut < bytes.size(); cut += 7) {
            try {
                const RgbaImage part = decodePicture(std::string_view(bytes).substr(0, cut));
                EXPECT_EQ((PictureSize{part.width, part.height}), size);
            } catch (const FormatError&) {
            }
        }
    }
    EXPECT_THROW(decodePicture("BM not one of ours"), FormatError);
}

TEST(Pictures, FittedSizeKeepsTheAspectAndNeverEnlarges) {
    struct Case {
        int w, h, boxW, boxH;
        PictureSize fitted;
    };
    for (const Case& c :
         {Case{640, 480, 160, 160, {160, 120}}, Case{480, 640, 160, 160, {120, 160}},
          Case{100, 50, 160, 160, {100, 50}}, Case{5000, 10, 160, 160, {160, 1}}, Case{333, 1000, 160, 150, {50, 150}}})
        EXPECT_EQ(fittedSize(c.w, c.h, c.boxW, c.boxH), c.fitted) << c.w << "x" << c.h;
}

TEST(Pictures, ScalingAveragesTheAreaAndTransparencyLendsNoColour) {
    // A fine checker of black and white becomes a flat middle grey.
    const RgbaImage checker = filled(64, 64, [](int x, int y) {
        const std::uint8_t v = (x + y) % 2 ? 255 : 0;
        return std::array<std::uint8_t, 4>{v, v, v, 255};
    });
    const RgbaImage grey = scalePicture(checker, 8, 8);
    ASSERT_EQ(grey.width, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_LE(distance(pixel(grey, x, y), {128, 128, 128, 255}), 3);
    // Opaque red beside transparent green: half as opaque, and red, not brown.
    const RgbaImage half = filled(4, 4, [](int x, int) {
        return x < 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 255, 0, 0};
    });
    const auto one = pixel(scalePicture(half, 1, 1), 0, 0);
    EXPECT_LE(distance(one, {255, 0, 0, 128}), 3);
    // Enlarged, a flat picture stays flat.
    const RgbaImage flat = filled(3, 2, [](int, int) { return std::array<std::uint8_t, 4>{30, 60, 90, 255}; });
    const RgbaImage big = scalePicture(flat, 30, 20);
    EXPECT_EQ(big.width, 30);
    EXPECT_LE(distance(pixel(big, 17, 11), {30, 60, 90, 255}), 1);
}

} // namespace
} // namespace folidex
