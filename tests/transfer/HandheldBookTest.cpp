// What the handheld readers share: ids made from the books' names, their bytes as UTF-8 from the code
// page they were written in, and pictures written as PNG.
#include "transfer/HandheldBook.h"

#include "core/Bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

namespace folidex {
namespace {

TEST(HandheldBook, IdsFromNamesAreXmlNamesAndTellNamesApart) {
    EXPECT_EQ(idFromName("a-", "calibre_link-2"), "a-calibre_link-2");
    EXPECT_EQ(idFromName("a-", "x y"), "a-x.20y");
    EXPECT_EQ(idFromName("a-", "x.20y"), "a-x.2e20y");
    EXPECT_EQ(idFromName("fn-", "caf\xC3\xA9"), "fn-caf.c3.a9");
}

TEST(HandheldBook, BytesOfEachCodePageAsUtf8) {
    EXPECT_EQ(BookCharacters("CP1252").text("caf\xE9 \x93q\x94\x01"), "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D");
    EXPECT_EQ(BookCharacters("UTF-8").text("caf\xC3\xA9 \xFF"), "caf\xC3\xA9 \xEF\xBF\xBD");
    EXPECT_EQ(BookCharacters("BIG5").text("\xA4\xA4\xA4\xE5"), "\xE4\xB8\xAD\xE6\x96\x87"); // 中文
    std::string out;
    BookCharacters("UTF-8").appendCp1252(out, 0x80);
    EXPECT_EQ(out, "\xE2\x82\xAC");
}

TEST(HandheldBook, PictureAsPngHoldsItsPixelsRowByRow) {
    RgbaImage image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 24; ++i)
        image.pixels.push_back(static_cast<std::uint8_t>(i * 10));
    const Bytes png = pictureAsPng(image);
    int width = 0, height = 0;
    ASSERT_TRUE(pngSize(png, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // IHDR: 8 bits, colour and alpha; IDAT: each row a filter byte of 0 and its pixels.
    EXPECT_EQ(png.substr(24, 5), std::string("\x08\x06\x00\x00\x00", 5));
    const std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const std::size_t length = ByteReader(png).u32(idat - 4);
    std::string raw(2 * (1 + 12), '\0');
    uLongf n = raw.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &n,
                         reinterpret_cast<const Bytef*>(png.data() + idat + 4), length),
              Z_OK);
    EXPECT_EQ(raw.substr(0, 1), std::string(1, '\0'));
    EXPECT_EQ(raw.substr(1, 12), std::string(image.pixels.begin(), image.pixels.begin() + 12));
    EXPECT_EQ(raw.substr(14, 12), std::string(image.pixels.begin() + 12, image.pixels.end()));
    EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

} // namespace
} // namespace folidex
