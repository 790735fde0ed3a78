// The parts of the code page that are the same on every system: Windows' table of locales and code
// pages, the resolution of the device code page, and the rules built on convertText.
#include "platform/CodePage.h"

#include "core/ByteText.h"
#include "platform/Environment.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace folidex {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

struct LanguageCodePage {
    std::string_view language;
    std::string_view codePage;
};

// Windows' ANSI code page of each language that does not have 1252; a few languages written in two
// scripts are told apart below.
constexpr std::array<LanguageCodePage, 46> kLanguages{{
    {"cs", "CP1250"}, {"hu", "CP1250"}, {"pl", "CP1250"}, {"ro", "CP1250"},  {"hr", "CP1250"}, {"sk", "CP1250"},
    {"sl", "CP1250"}, {"sq", "CP1250"}, {"bs", "CP1250"}, {"tk", "CP1250"},  {"ru", "CP1251"}, {"uk", "CP1251"},
    {"be", "CP1251"}, {"bg", "CP1251"}, {"mk", "CP1251"}, {"sr", "CP1251"},  {"kk", "CP1251"}, {"ky", "CP1251"},
    {"tt", "CP1251"}, {"mn", "CP1251"}, {"ba", "CP1251"}, {"sah", "CP1251"}, {"tg", "CP1251"}, {"el", "CP1253"},
    {"tr", "CP1254"}, {"az", "CP1254"}, {"uz", "CP1254"}, {"ku", "CP1254"},  {"he", "CP1255"}, {"iw", "CP1255"},
    {"ar", "CP1256"}, {"fa", "CP1256"}, {"ur", "CP1256"}, {"et", "CP1257"},  {"lt", "CP1257"}, {"lv", "CP1257"},
    {"vi", "CP1258"}, {"th", "CP874"},  {"ja", "CP932"},  {"zh", "CP936"},   {"ko", "CP949"},  {"ckb", "CP1256"},
    {"sd", "CP1256"}, {"ug", "CP1256"}, {"ps", "CP1256"}, {"yi", "CP1255"},
}};

} // namespace

std::string codePageForLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    const std::size_t at = locale.find('@');
    const std::string_view modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at + 1);
    const std::string_view name = locale.substr(0, std::min(at, locale.find('.')));
    const std::size_t sep = name.find_first_of("_-");
    const std::string_view language = name.substr(0, sep);
    const std::string_view territory = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);

    if (sameName(language, "zh"))
        return sameName(territory, "TW") || sameName(territory, "HK") || sameName(territory, "MO") ? "CP950" : "CP936";
    if (sameName(language, "sr") && sameName(modifier, "latin"))
        return "CP1250";
    if (sameName(language, "uz") && sameName(modifier, "cyrillic"))
        return "CP1251";
    if (sameName(language, "az") && sameName(territory, "IR"))
        return "CP1256";
    for (const LanguageCodePage& entry : kLanguages)
        if (sameName(language, entry.language))
            return std::string(entry.codePage);
    return "CP1252";
}

const std::vector<std::string>& deviceCodePageChoices() {
    static const std::vector<std::string> choices{"CP874",  "CP932",  "CP936",  "CP949",  "CP950",
                                                  "CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                                  "CP1255", "CP1256", "CP1257", "CP1258", "UTF-8"};
    return choices;
}

bool isUtf8CodePage(std::string_view name) {
    return sameName(name, "UTF-8") || sameName(name, "UTF8") || sameName(name, "CP65001");
}

std::string deviceCodePage(std::string_view chosen) {
    if (!chosen.empty() && isKnownCodePage(chosen))
        return std::string(chosen);
    if (const auto named = environmentVariable("FOLIDEX_CODEPAGE"); named && !named->empty() && isKnownCodePage(*named))
        return *named;
    return systemCodePage();
}

bool codePageChosen(std::string_view chosen) {
    if (!chosen.empty() && isKnownCodePage(chosen))
        return true;
    const auto named = environmentVariable("FOLIDEX_CODEPAGE");
    return named && !named->empty() && isKnownCodePage(*named);
}

std::string toCodePage(std::string_view utf8, std::string_view codePage) {
    return convertText(utf8, "UTF-8", codePage).text;
}

std::string fromCodePage(std::string_view bytes, std::string_view codePage) {
    return convertText(bytes, codePage, "UTF-8").text;
}

std::size_t characterSafeLength(std::string_view text, std::size_t limit, std::string_view codePage) {
    if (isUtf8CodePage(codePage))
        return utf8SafeLength(text, limit);
    static constexpr std::string_view kDoubleByte[] = {"CP932",  "CP936", "CP949",      "CP950",   "GBK",
                                                       "GB2312", "BIG5",  "Shift_JIS",  "CP20936", "EUC-KR",
                                                       "EUC-CN", "UHC",   "BIG5-HKSCS", "SJIS",    "GB18030"};
    const bool doubleByte = std::any_of(std::begin(kDoubleByte), std::end(kDoubleByte),
                                        [&](std::string_view n) { return sameName(n, codePage); });
    return doubleByte ? doubleByteSafeLength(text, limit) : std::min(limit, text.size());
}

ConvertedText hostToDevice(std::string_view text, std::string_view codePage) {
    if (!hasNonAscii(text) || !isValidUtf8(text))
        return {std::string(text), 0};
    return convertText(text, "UTF-8", codePage);
}

} // namespace folidex
