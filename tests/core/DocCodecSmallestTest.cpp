#include "DocTextSamples.h"
#include "SmallestDocOracle.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace folidex;
using test::hexBytes;
using test::toHex;

namespace {

// The text one record's code decodes to on its own.
Bytes decodeRecord(std::string_view code) {
    Bytes db(78, '\0');
    db[77] = 2;
    appendBE(db, 94, 4);
    appendZeros(db, 4);
    appendBE(db, 94, 4);
    appendZeros(db, 4);
    return DecodeDocBook(db + std::string(code));
}

} // namespace

TEST(EncodeDocRecordSmallest, Examples) {
    struct Case {
        std::string text;
        const char* code;
    };
    const Case cases[] = {
        {"", ""},
        {"a", "61"},
        {std::string(1, '\0'), "01 00"},
        // The standard encoder copies neither from the record's first bytes nor over what it stands for.
        {"abcabc", "61 62 63 80 18"},
        {"ababababab", "61 62 80 15"},
        // The repeat " xy zq" starts with a space pair; the copy takes the four bytes after it.
        {"xy zq xy zq", "78 79 FA 71 F8 80 31"},
        // One literal run carries a plain byte between high bytes, for one count byte.
        {"\x80"
         "a\x81",
         "03 80 61 81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toHex(c.text));
        EXPECT_EQ(toHex(EncodeDocRecordSmallest(c.text)), toHex(hexBytes(c.code)));
    }
}

// Every record of texts of every kind: as short as the plain search finds, decoded back to the record,
// and never longer than the standard encoder's.
TEST(EncodeDocRecordSmallest, ShortestOnEveryKindOfText) {
    for (const auto& [name, text] : test::variedTexts(test::proseText())) {
        SCOPED_TRACE(name);
        for (std::size_t at = 0; at < text.size(); at += kDocRecordSize) {
            const std::string_view record = std::string_view(text).substr(at, kDocRecordSize);
            const Bytes code = EncodeDocRecordSmallest(record);
            ASSERT_EQ(decodeRecord(code), record) << "record at " << at;
            EXPECT_EQ(code.size(), oracle::smallestDocSize(record)) << "record at " << at;
            EXPECT_LE(code.size(), EncodeDocRecord(record).size()) << "record at " << at;
        }
    }
}

// Short records, and the copies at the edges of their reach: from the record's first byte and from
// 2047 bytes back.
TEST(EncodeDocRecordSmallest, ShortRecordsAndTheFarthestCopies) {
    const std::string prose = test::proseText().substr(5000, 2100);
    const std::string far = "XQZJ" + prose.substr(0, 2043) + "XQZJ" + prose.substr(0, 30);
    for (const std::string& record :
         {std::string("ab"), std::string("aaa"), std::string(" A"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09"),
          prose.substr(0, 11), far, far.substr(0, 2051)}) {
        SCOPED_TRACE(toHex(record.substr(0, 16)));
        const Bytes code = EncodeDocRecordSmallest(record);
        EXPECT_EQ(decodeRecord(code), record);
        EXPECT_EQ(code.size(), oracle::smallestDocSize(record));
    }
    // "XQZJ" again at 2047: one copy from the farthest distance a token reaches.
    EXPECT_NE(toHex(EncodeDocRecordSmallest(far.substr(0, 2051))).find("BF F9"), std::string::npos);
}

TEST(EncodeDocRecordSmallest, AppendsAndSplitsLongerInput) {
    Bytes out = "head";
    EncodeDocRecordSmallest("abcabc", out);
    EXPECT_EQ(out, "head" + hexBytes("61 62 63 80 18"));
    // Longer than a record: 4096 bytes at a time, so no copy reaches into the slice before.
    const std::string text = test::proseText().substr(0, 3 * 4096 + 10);
    Bytes whole;
    EncodeDocRecordSmallest(text, whole);
    Bytes sliced;
    for (std::size_t at = 0; at < text.size(); at += kDocRecordSize)
        EncodeDocRecordSmallest(std::string_view(text).substr(at, kDocRecordSize), sliced);
    EXPECT_EQ(whole, sliced);
}

// A book of a long text, its records compressed the smallest way on several threads: decoded back
// whole, and smaller than the standard book.
TEST(EncodeDocRecordSmallest, BooksDecodeBack) {
    const std::string text = test::proseText();
    DocBookOptions options{true, false, 0};
    options.encoder = DocCompression::Smallest;
    options.threads = 2;
    const Bytes smallest = BuildDocDatabase(text, "t", options);
    EXPECT_EQ(DecodeDocBook(smallest), text);
    EXPECT_LT(smallest.size(), BuildDocDatabase(text, "t", {true, false, 0}).size() * 98 / 100);
}
