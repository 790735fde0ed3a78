#include "platform/CodePage.h"

#include "core/ByteText.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <windows.h>

namespace folidex {
namespace {

// Windows' number for a code page name; 0 for one it does not know.
UINT codePageNumber(std::string_view name) {
    struct Known {
        const char* name;
        UINT number;
    };
    static const Known known[] = {
        {"GBK", 936},          {"BIG5", 950},         {"Shift_JIS", 932}, {"UTF-8", CP_UTF8},    {"UTF8", CP_UTF8},
        {"UTF-16LE", 1200},    {"UTF-16BE", 1201},    {"UTF-16", 1200},   {"ISO-8859-1", 28591}, {"ISO-8859-2", 28592},
        {"ISO-8859-5", 28595}, {"ISO-8859-7", 28597}, {"KOI8-R", 20866},  {"EUC-KR", 51949},     {"GB2312", 936},
    };
    for (const Known& k : known)
        if (name.size() == strlen(k.name) && _strnicmp(name.data(), k.name, name.size()) == 0)
            return k.number;
    std::string_view digits;
    if (name.size() > 2 && _strnicmp(name.data(), "CP", 2) == 0)
        digits = name.substr(2);
    else if (name.size() > 8 && _strnicmp(name.data(), "windows-", 8) == 0)
        digits = name.substr(8);
    const UINT number = digits.empty() ? 0 : static_cast<UINT>(strtoul(std::string(digits).c_str(), nullptr, 10));
    return number && IsValidCodePage(number) ? number : 0;
}

UINT numberOrWestern(std::string_view name) {
    const UINT number = codePageNumber(name);
    return number ? number : 1252;
}

std::wstring widen(std::string_view text, UINT codePage, std::size_t& bad) {
    if (text.empty())
        return {};
    if (codePage == 1200 || codePage == 1201) { // UTF-16: the units as they are
        std::wstring wide(text.size() / 2, L'\0');
        for (std::size_t i = 0; i < wide.size(); ++i) {
            const auto a = static_cast<unsigned char>(text[2 * i]), b = static_cast<unsigned char>(text[2 * i + 1]);
            wide[i] = static_cast<wchar_t>(codePage == 1200 ? a | (b << 8) : (a << 8) | b);
        }
        bad += text.size() % 2;
        return wide;
    }
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    for (const wchar_t c : wide)
        bad += c == 0xFFFD ? 1 : 0;
    return wide;
}

std::string narrowOne(const wchar_t* wide, int length, UINT codePage, BOOL* usedDefault) {
    // Without WC_NO_BEST_FIT_CHARS Windows writes a character's closest form where the code page has one.
    const bool utf8 = codePage == CP_UTF8;
    const int n = WideCharToMultiByte(codePage, 0, wide, length, nullptr, 0, nullptr, utf8 ? nullptr : usedDefault);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide, length, out.data(), n, nullptr, utf8 ? nullptr : usedDefault);
    return out;
}

ConvertedText narrow(const std::wstring& wide, UINT codePage) {
    ConvertedText result;
    if (wide.empty())
        return result;
    if (codePage == 1200 || codePage == 1201) {
        for (const wchar_t c : wide) {
            const auto u = static_cast<unsigned>(c);
            result.text += static_cast<char>(codePage == 1200 ? u & 0xFF : u >> 8);
            result.text += static_cast<char>(codePage == 1200 ? u >> 8 : u & 0xFF);
        }
        return result;
    }
    BOOL usedDefault = FALSE;
    result.text = narrowOne(wide.data(), static_cast<int>(wide.size()), codePage, &usedDefault);
    if (usedDefault) { // count the characters written as the default one
        for (const wchar_t c : wide) {
            BOOL one = FALSE;
            narrowOne(&c, 1, codePage, &one);
            result.withoutForm += one ? 1 : 0;
        }
    }
    return result;
}

} // namespace

bool isKnownCodePage(std::string_view name) {
    return isUtf8CodePage(name) || codePageNumber(name) != 0;
}

std::string systemCodePage() {
    return "CP" + std::to_string(GetACP());
}

ConvertedText convertText(std::string_view bytes, std::string_view from, std::string_view to) {
    const UINT source = isUtf8CodePage(from) ? CP_UTF8 : numberOrWestern(from);
    if (source == CP_UTF8 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::size_t bad = 0;
    // Invalid input becomes U+FFFD here, which no ANSI code page holds: "?" as the contract says.
    ConvertedText result = narrow(widen(bytes, source, bad), isUtf8CodePage(to) ? CP_UTF8 : numberOrWestern(to));
    result.withoutForm = std::max(result.withoutForm, bad);
    return result;
}

} // namespace folidex
