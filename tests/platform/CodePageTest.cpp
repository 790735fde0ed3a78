#include "platform/CodePage.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace folidex {
namespace {

using test::hexBytes;
using test::toHex;

using test::ScopedEnv;

TEST(CodePageTest, LocaleChoosesTheCodePageWindowsWould) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "CP936"},
        {"zh_SG", "CP936"},
        {"zh_TW.UTF-8", "CP950"},
        {"zh_HK.Big5-HKSCS", "CP950"},
        {"ja_JP.UTF-8", "CP932"},
        {"ko_KR.EUC-KR", "CP949"},
        {"ru_RU.UTF-8", "CP1251"},
        {"uk_UA", "CP1251"},
        {"sr_RS@latin", "CP1250"},
        {"sr_RS.UTF-8", "CP1251"},
        {"pl_PL.UTF-8", "CP1250"},
        {"cs_CZ", "CP1250"},
        {"el_GR.UTF-8", "CP1253"},
        {"tr_TR.UTF-8", "CP1254"},
        {"he_IL.UTF-8", "CP1255"},
        {"ar_EG.UTF-8", "CP1256"},
        {"fa_IR", "CP1256"},
        {"lt_LT.UTF-8", "CP1257"},
        {"lv_LV", "CP1257"},
        {"vi_VN", "CP1258"},
        {"th_TH.UTF-8", "CP874"},
        {"de_DE.UTF-8@euro", "CP1252"},
        {"C.UTF-8", "CP1252"},
        {"POSIX", "CP1252"},
        {"", "CP1252"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(codePageForLocale(locale), expected) << locale;
    // Every code page of the table is one the converter knows, and so is each choice offered.
    for (const std::string& name : deviceCodePageChoices())
        EXPECT_TRUE(isKnownCodePage(name)) << name;
    EXPECT_FALSE(isKnownCodePage("no-such-code-page"));
}

TEST(CodePageTest, DeviceCodePageIsTheChoiceThenTheVariableThenTheLocale) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv ctype("LC_CTYPE", "zh_TW.UTF-8");
    ScopedEnv lang("LANG", "ja_JP.UTF-8");
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", nullptr);
        EXPECT_EQ(systemCodePage(), "CP950"); // LC_CTYPE before LANG
        EXPECT_EQ(deviceCodePage(), "CP950");
        EXPECT_EQ(deviceCodePage("UTF-8"), "UTF-8");
    }
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", "CP1251");
        EXPECT_EQ(deviceCodePage(), "CP1251");
        EXPECT_EQ(deviceCodePage("CP1253"), "CP1253");
        EXPECT_EQ(deviceCodePage("no-such-code-page"), "CP1251");
        EXPECT_EQ(toCodePage("\xD0\x96", deviceCodePage()), "\xC6"); // Cyrillic Zhe
    }
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", "no-such-code-page");
        EXPECT_EQ(deviceCodePage(), "CP950");
    }
}

TEST(CodePageTest, ConvertsBothWaysAndReplacesWhatTheCodePageLacks) {
    struct Case {
        const char* codePage;
        const char* utf8;
        const char* ansiHex;
    };
    const Case cases[] = {
        {"windows-1252", "caf\xC3\xA9 \xE2\x82\xAC", "63 61 66 e9 20 80"},
        {"CP1251", "\xD0\x9F\xD1\x80\xD0\xB8", "cf f0 e8"},
        {"CP1253", "\xCE\xB1\xCE\xA9", "e1 d9"},
        {"CP1250", "\xC5\x81\xC3\xB3\xC5\xBA", "a3 f3 9f"},
        {"CP874", "\xE0\xB8\x81", "a1"},
        {"GBK", "\xE4\xB8\xAD\xE6\x96\x87", "d6 d0 ce c4"},
        {"BIG5", "\xE4\xB8\xAD\xE6\x96\x87", "a4 a4 a4 e5"},
        {"Shift_JIS", "\xE6\x97\xA5\\", "93 fa 5c"}, // Windows' 932: 0x5C stays a backslash
        {"CP949", "\xED\x95\x9C", "c7 d1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toHex(toCodePage(c.utf8, c.codePage)), toHex(hexBytes(c.ansiHex))) << c.codePage;
        EXPECT_EQ(fromCodePage(hexBytes(c.ansiHex), c.codePage), c.utf8) << c.codePage;
    }
    // A character the code page cannot hold is one "?", whatever its length in UTF-8.
    EXPECT_EQ(toCodePage("a\xE4\xB8\xAD"
                         "b\xF0\x9F\x98\x80"
                         "c",
                         "windows-1252"),
              "a?b?c");
    EXPECT_EQ(toCodePage("\xE4\xB8\xAD", "CP1251"), "?");
}

TEST(CodePageTest, ClosestFormsStandInAndTheRestIsCounted) {
    struct Case {
        const char* to;
        const char* utf8;
        const char* expected;
        std::size_t withoutForm;
    };
    const Case cases[] = {
        // Curly quotes, dashes and the ellipsis that 1252 holds stay themselves.
        {"CP1252", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94 \xE2\x80\xA6", "\x93q\x94 \x97 \x85", 0},
        // Where the code page lacks them: straight quotes, "-", "...".
        {"CP1253", "\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94", 0},
        {"CP936", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93", "\xA1\xB0q\xA1\xB1 \xA8\x43", 0},
        {"CP1251", "\xC3\xA9\xE2\x80\x9E\xE2\x80\x94", "e\x84\x97", 0},
        {"CP874",
         "\xE2\x80\x98"
         "a\xE2\x80\x99 \xE2\x80\x94 \xC3\xA9",
         "\x91"
         "a\x92 \x97 e",
         0},
        {"CP1255", "\xE2\x80\x9C\xE2\x80\xA6\xE2\x80\x9D", "\x93\x85\x94", 0},
        {"ISO-8859-7", "\xE2\x80\x9Cx\xE2\x80\x9D\xE2\x80\x94\xE2\x80\xA6", "\"x\"-...", 0},
        // No form at all: one "?" each, counted.
        {"CP1252", "\xE4\xB8\xAD\xF0\x9F\x98\x80", "??", 2},
        {"CP1251", "\xCE\xB1", "?", 1},
    };
    for (const Case& c : cases) {
        const ConvertedText out = convertText(c.utf8, "UTF-8", c.to);
        EXPECT_EQ(toHex(out.text), toHex(c.expected)) << c.to << " " << c.utf8;
        EXPECT_EQ(out.withoutForm, c.withoutForm) << c.to << " " << c.utf8;
    }
    // UTF-16 in either order, into a code page and into UTF-8.
    EXPECT_EQ(convertText(std::string("C\0\xE9\0", 4), "UTF-16LE", "CP1252").text, "C\xE9");
    EXPECT_EQ(convertText(std::string("\0C\x04\x16", 4), "UTF-16BE", "UTF-8").text, "C\xD0\x96");
    // Into UTF-8 nothing is lost; bad bytes are kept visible as U+FFFD and counted.
    const ConvertedText bad = convertText("a\xFF", "UTF-8", "UTF-8");
    EXPECT_EQ(bad.text, "a\xEF\xBF\xBD");
    EXPECT_EQ(bad.withoutForm, 1u);
}

TEST(CodePageTest, DesktopTextAndCharacterBoundaries) {
    // Valid UTF-8 is converted; a Latin-1 name (not UTF-8) is taken as code page bytes already.
    EXPECT_EQ(hostToDevice("Caf\xC3\xA9", "CP1252").text, "Caf\xE9");
    EXPECT_EQ(hostToDevice("Caf\xE9", "CP1252").text, "Caf\xE9");
    EXPECT_EQ(hostToDevice("Caf\xC3\xA9", "UTF-8").text, "Caf\xC3\xA9");
    EXPECT_EQ(hostToDevice("plain", "CP936").text, "plain");
    // A cut never falls inside a character: UTF-8, double-byte, single-byte.
    EXPECT_EQ(characterSafeLength("ab\xC3\xA9", 3, "UTF-8"), 2u);
    EXPECT_EQ(characterSafeLength("ab\xE4\xB8\xAD", 4, "utf8"), 2u);
    EXPECT_EQ(characterSafeLength("a\xD6\xD0", 2, "CP936"), 1u);
    EXPECT_EQ(characterSafeLength("a\xD6\xD0", 3, "CP936"), 3u);
    EXPECT_EQ(characterSafeLength("a\xE9\xE9", 2, "CP1252"), 2u);
}

TEST(CodePageTest, InvalidInputNeverStopsTheConversion) {
    // Stray continuation byte, a lead byte cut short, an encoded surrogate, a byte-order mark.
    EXPECT_EQ(toCodePage("\xEF\xBB\xBF"
                         "a\x80"
                         "b\xC3",
                         "windows-1252"),
              "a?b?");
    EXPECT_EQ(toCodePage("x\xED\xA0\x80y", "windows-1252"), "x???y");
    // Bytes the code page leaves undefined.
    EXPECT_EQ(fromCodePage("\x81", "windows-1252"), "\xC2\x81");
    EXPECT_EQ(fromCodePage("a\xFF", "GBK"), "a\xEF\xBF\xBD");
    EXPECT_EQ(fromCodePage("\xA4", "BIG5"), "\xEF\xBF\xBD"); // lead byte at the end
    // Every byte string comes through, whatever the code page.
    const std::string noise = test::randomBytes(5000, 7);
    for (const char* codePage : {"windows-1252", "GBK", "BIG5", "Shift_JIS", "CP949", "UTF-16LE", "UTF-8", "unknown"}) {
        EXPECT_FALSE(fromCodePage(noise, codePage).empty());
        EXPECT_FALSE(toCodePage(noise, codePage).empty());
    }
    // windows-1252 holds every byte: bytes to UTF-8 and back are unchanged.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(toCodePage(fromCodePage(all, "windows-1252"), "windows-1252"), all);
}

} // namespace
} // namespace folidex
