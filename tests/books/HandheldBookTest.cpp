// What the handheld readers share: ids made from the books' names, and their bytes as UTF-8 from the
// code page they were written in.
#include "books/HandheldBook.h"

#include <gtest/gtest.h>
#include <string>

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

} // namespace
} // namespace folidex
