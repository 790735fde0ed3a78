#include "platform/CodePage.h"

#include <stdlib.h>
#include <string.h>
#include <string>
#include <windows.h>

namespace folidex {
namespace {

// Windows' number for a code page name; windows-1252 for one it does not know.
UINT codePageNumber(std::string_view name) {
    struct Known {
        const char* name;
        UINT number;
    };
    static const Known known[] = {
        {"windows-1252", 1252}, {"CP1252", 1252},   {"GBK", 936},   {"CP936", 936}, {"BIG5", 950},
        {"CP950", 950},         {"Shift_JIS", 932}, {"CP932", 932}, {"CP949", 949}, {"UTF-8", CP_UTF8},
    };
    for (const Known& k : known)
        if (name.size() == strlen(k.name) && _strnicmp(name.data(), k.name, name.size()) == 0)
            return k.number;
    if (name.size() > 2 && _strnicmp(name.data(), "CP", 2) == 0) {
        const UINT number = static_cast<UINT>(strtoul(std::string(name.substr(2)).c_str(), nullptr, 10));
        if (number && IsValidCodePage(number))
            return number;
    }
    return 1252;
}

std::wstring widen(std::string_view text, UINT codePage) {
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string narrow(const std::wstring& wide, UINT codePage) {
    if (wide.empty())
        return {};
    // The system's default character for what the code page cannot hold is "?".
    const int n =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

std::string ansiCodePageName() {
    return "CP" + std::to_string(GetACP());
}

std::string codePageForLocale(std::string_view locale) {
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    const std::size_t sep = name.find_first_of("_-");
    const std::string_view language = name.substr(0, sep);
    const std::string_view territory = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
    const auto is = [](std::string_view a, const char* b) {
        return a.size() == strlen(b) && _strnicmp(a.data(), b, a.size()) == 0;
    };
    if (is(language, "zh"))
        return is(territory, "TW") || is(territory, "HK") || is(territory, "MO") ? "BIG5" : "GBK";
    if (is(language, "ja"))
        return "Shift_JIS";
    if (is(language, "ko"))
        return "CP949";
    return "windows-1252";
}

std::string toCodePage(std::string_view utf8, std::string_view codePage) {
    if (utf8.size() >= 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    // Invalid UTF-8 becomes U+FFFD here, which no ANSI code page holds: "?" as the contract says.
    return narrow(widen(utf8, CP_UTF8), codePageNumber(codePage));
}

std::string fromCodePage(std::string_view bytes, std::string_view codePage) {
    return narrow(widen(bytes, codePageNumber(codePage)), CP_UTF8);
}

std::string toAnsi(std::string_view utf8) {
    return toCodePage(utf8, ansiCodePageName());
}

std::string fromAnsi(std::string_view bytes) {
    return fromCodePage(bytes, ansiCodePageName());
}

} // namespace folidex
