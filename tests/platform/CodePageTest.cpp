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
        {"zh_CN.UTF-8", "GBK"},
        {"zh_SG", "GBK"},
        {"zh_TW.UTF-8", "BIG5"},
        {"zh_HK.Big5-HKSCS", "BIG5"},
        {"ja_JP.UTF-8", "Shift_JIS"},
        {"ko_KR.EUC-KR", "CP949"},
        {"de_DE.UTF-8@euro", "windows-1252"},
        {"C.UTF-8", "windows-1252"},
        {"POSIX", "windows-1252"},
        {"", "windows-1252"},
    };
    for (const auto& [locale, expected] : cases)
        EXPECT_EQ(codePageForLocale(locale), expected) << locale;
}

TEST(CodePageTest, SystemCodePageComesFromTheSettingOrTheLocale) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv ctype("LC_CTYPE", "zh_TW.UTF-8");
    ScopedEnv lang("LANG", "ja_JP.UTF-8");
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", nullptr);
        EXPECT_EQ(ansiCodePageName(), "BIG5"); // LC_CTYPE before LANG
    }
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", "KOI8-R");
        EXPECT_EQ(ansiCodePageName(), "KOI8-R");
        EXPECT_EQ(toAnsi("\xD0\x96"), "\xF6"); // Cyrillic Zhe
    }
    {
        ScopedEnv chosen("FOLIDEX_CODEPAGE", "no-such-code-page");
        EXPECT_EQ(ansiCodePageName(), "BIG5");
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
    EXPECT_EQ(toCodePage("\xC3\xA9", "BIG5"), "?");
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
    for (const char* codePage : {"windows-1252", "GBK", "BIG5", "Shift_JIS", "CP949", "unknown"}) {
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
