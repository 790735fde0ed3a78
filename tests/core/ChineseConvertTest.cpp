#include "core/ChineseConvert.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace folidex {
namespace {

using test::hexBytes;
using test::toHex;

Bytes converted(std::string text, ChineseConversion direction) {
    convertChinese(text, direction);
    return text;
}

// Text from one code page to another through the C library's iconv; nullopt when it does not convert
// whole and exactly.
class Recoder {
public:
    Recoder(const char* from, const char* to) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Recoder() { iconv_close(m_cd); }
    Recoder(const Recoder&) = delete;
    Recoder& operator=(const Recoder&) = delete;

    std::optional<std::string> operator()(std::string_view text) const {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string in(text), out(text.size() * 4 + 16, '\0');
        char* inPtr = in.data();
        char* outPtr = out.data();
        std::size_t inLeft = in.size(), outLeft = out.size();
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) != 0 || inLeft != 0)
            return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

std::string big5(std::string_view utf8) {
    return Recoder("UTF-8", "BIG5")(utf8).value();
}
std::string gb2312(std::string_view utf8) {
    return Recoder("UTF-8", "GB2312")(utf8).value();
}

struct PairCase {
    ChineseConversion direction;
    const char* source;
    const char* target;
};

TEST(ChineseConvert, TellingRowsOfBothTables) {
    const PairCase cases[] = {
        {ChineseConversion::Big5ToGb, "A1 40", "A1 A1"}, // ideographic space
        {ChineseConversion::Big5ToGb, "A1 41", "A3 AC"},
        {ChineseConversion::Big5ToGb, "A4 40", "D2 BB"},
        {ChineseConversion::Big5ToGb, "A4 A4", "D6 D0"},
        {ChineseConversion::Big5ToGb, "A1 7F", "20 20"}, // no such BIG5 character
        {ChineseConversion::Big5ToGb, "F9 FE", "20 20"}, // last entry
        {ChineseConversion::GbToBig5, "A1 A1", "A1 40"},
        {ChineseConversion::GbToBig5, "B0 A1", "B0 DA"},
        {ChineseConversion::GbToBig5, "D2 BB", "A4 40"},
        {ChineseConversion::GbToBig5, "D6 D0", "A4 A4"},
        {ChineseConversion::GbToBig5, "F7 FE", "20 20"},
        // Traditional and simplified forms correspond, not only the code pages.
        {ChineseConversion::Big5ToGb, "B0 EA", "B9 FA"}, // 國 -> 国
        {ChineseConversion::GbToBig5, "B9 FA", "B0 EA"}, // 国 -> 國
        {ChineseConversion::Big5ToGb, "A4 A4 A4 E5", "D6 D0 CE C4"},
        {ChineseConversion::GbToBig5, "D6 D0 CE C4", "A4 A4 A4 E5"},
        // Of several traditional forms the most used one: 发 -> 發 (not 髮), 历 -> 歷 (not 曆).
        {ChineseConversion::GbToBig5, "B7 A2", "B5 6F"},
        {ChineseConversion::GbToBig5, "C0 FA", "BE FA"},
        // A simplified form that BIG5 also holds stays itself: 后 -> 后.
        {ChineseConversion::GbToBig5, "BA F3", "A6 5A"},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(toHex(converted(hexBytes(c.source), c.direction)), toHex(hexBytes(c.target)))
            << "direction " << choiceWord(c.direction) << ", source " << c.source;
}

TEST(ChineseConvert, RealBig5SentenceToGb2312AndBack) {
    const std::string source = big5("Palm 電子書：這本書講的是中國歷史。\r\n第一章　開始閱讀，共 12 頁。\r\n");
    const std::string simplified = gb2312("Palm 电子书：这本书讲的是中国历史。\r\n第一章　开始阅读，共 12 页。\r\n");

    const Bytes gb = converted(source, ChineseConversion::Big5ToGb);
    EXPECT_EQ(toHex(gb), toHex(simplified));
    EXPECT_EQ(toHex(converted(gb, ChineseConversion::GbToBig5)), toHex(source));
}

TEST(ChineseConvert, BytesOutsidePairsAndTables) {
    const PairCase cases[] = {
        {ChineseConversion::Big5ToGb, "", ""},
        {ChineseConversion::GbToBig5, "", ""},
        // ASCII and control bytes pass, in both directions.
        {ChineseConversion::Big5ToGb, "48 65 6C 6C 6F 0D 0A 09 7E 00 7F", "48 65 6C 6C 6F 0D 0A 09 7E 00 7F"},
        {ChineseConversion::GbToBig5, "48 65 6C 6C 6F 0D 0A 09 7E 00 7F", "48 65 6C 6C 6F 0D 0A 09 7E 00 7F"},
        // 0x80 to 0xA0 are single bytes; the byte after one is a lead byte of its own.
        {ChineseConversion::Big5ToGb, "80 9F A0", "80 9F A0"},
        {ChineseConversion::Big5ToGb, "A0 A4 40", "A0 D2 BB"},
        {ChineseConversion::GbToBig5, "A0 D2 BB 80", "A0 A4 40 80"},
        // A lead byte as the very last byte stays.
        {ChineseConversion::Big5ToGb, "A4", "A4"},
        {ChineseConversion::Big5ToGb, "41 A4 40 A4", "41 D2 BB A4"},
        {ChineseConversion::GbToBig5, "D6 D0 FF", "A4 A4 FF"},
        // A title: an ASCII letter, then two BIG5 characters.
        {ChineseConversion::Big5ToGb, "41 A4 A4 A4 E5", "41 D6 D0 CE C4"},
        // Whatever follows a byte above 0xA0 is its trail byte, a line break too.
        {ChineseConversion::Big5ToGb, "A1 0A 41", "20 20 41"}, // below the base of BIG2GB
        {ChineseConversion::Big5ToGb, "A4 0D 0A", "20 20 0A"}, // inside the table, no character
        {ChineseConversion::GbToBig5, "A1 0D 0A", "20 20 0A"}, // below the base of GB2BIG
        {ChineseConversion::GbToBig5, "B0 41", "20 20"},
        // Codes past the last entry: BIG5 user-defined area, GB2312 0xFFFF.
        {ChineseConversion::Big5ToGb, "FA 40 FE FE FF FF", "20 20 20 20 20 20"},
        {ChineseConversion::GbToBig5, "FF FF", "20 20"},
        // A BIG5 character without a GB2312 counterpart: 弔.
        {ChineseConversion::Big5ToGb, "A4 DD", "20 20"},
        // No conversion: nothing changes.
        {ChineseConversion::None, "A4 A4 A1 0A FF", "A4 A4 A1 0A FF"},
    };
    for (const PairCase& c : cases)
        EXPECT_EQ(toHex(converted(hexBytes(c.source), c.direction)), toHex(hexBytes(c.target)))
            << "direction " << choiceWord(c.direction) << ", source " << c.source;
}

// Every pair of every table, checked against iconv: a source character that the target code page has
// maps to exactly that character, every other entry is a real target character (a variant) or two
// spaces, and codes that are no source character give two spaces. This catches a stale, shifted or
// truncated table.
TEST(ChineseConvert, EveryEntryAgreesWithTheCodePages) {
    struct Direction {
        ChineseConversion direction;
        const char* source;
        const char* target;
        unsigned base, last;
    };
    for (const Direction& d : {Direction{ChineseConversion::Big5ToGb, "BIG5", "GB2312", 0xA140, 0xF9FE},
                               Direction{ChineseConversion::GbToBig5, "GB2312", "BIG5", 0xA1A1, 0xFFFE}}) {
        const Recoder decode(d.source, "UTF-32LE"), encode("UTF-32LE", d.target), decodeTarget(d.target, "UTF-32LE");
        int mismatches = 0;
        for (unsigned code = d.base; code <= d.last && mismatches < 10; ++code) {
            const std::string pair{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
            const Bytes entry = converted(pair, d.direction);
            ASSERT_EQ(entry.size(), 2u);
            const std::optional<std::string> character = decode(pair);
            const std::optional<std::string> direct = character ? encode(*character) : std::nullopt;
            bool ok;
            if (!character)
                ok = entry == "  ";
            else if (direct && direct->size() == 2)
                ok = entry == *direct;
            else
                ok = entry == "  " || decodeTarget(entry).has_value();
            if (!ok) {
                ++mismatches;
                ADD_FAILURE() << d.source << " " << toHex(pair) << " -> " << toHex(entry);
            }
        }
    }
}

} // namespace
} // namespace folidex
