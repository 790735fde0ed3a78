#include "books/HtmlEntities.h"

#include "core/ByteText.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <iterator>

namespace folidex {
namespace {

struct NamedReference {
    const char* name;
    char32_t first;
    char32_t second;
};

constexpr NamedReference kNamed[] = {
#include "resources/html/entities.inc"
};

constexpr std::size_t kLongestName = 32;      // "CounterClockwiseContourIntegral;"
constexpr std::size_t kLongestLegacyName = 6; // "frac34" and the like, taken without ";"

const NamedReference* findNamed(std::string_view name) {
    const auto* it = std::lower_bound(std::begin(kNamed), std::end(kNamed), name,
                                      [](const NamedReference& r, std::string_view n) { return r.name < n; });
    return it != std::end(kNamed) && it->name == name ? it : nullptr;
}

bool isAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What browsers make of the numbers 0x80 to 0x9F: the characters windows-1252 has there.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

std::optional<CharacterReference> numeric(std::string_view text) {
    // text starts with "#"
    std::size_t i = 1;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digitsStart = i;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int d = hex ? hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            break;
        value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d), 0x110000);
    }
    if (i == digitsStart)
        return std::nullopt; // "&#" and "&#x" alone are text
    if (i < text.size() && text[i] == ';')
        ++i;
    char32_t c = static_cast<char32_t>(value);
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    else if (c >= 0x80 && c <= 0x9F)
        c = kWindows1252High[c - 0x80];
    return CharacterReference{i, {}, c, 0};
}

} // namespace

std::optional<CharacterReference> matchCharacterReference(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    if (text[0] == '#')
        return numeric(text);
    std::size_t run = 0;
    while (run < text.size() && run < kLongestName && isAlnum(text[run]))
        ++run;
    if (run == 0)
        return std::nullopt;
    if (run < text.size() && text[run] == ';') {
        if (const NamedReference* r = findNamed(text.substr(0, run + 1)))
            return CharacterReference{run + 1, text.substr(0, run), r->first, r->second};
    }
    // The legacy names count without their ";", the longest that the text starts with.
    for (std::size_t n = std::min(run, kLongestLegacyName); n > 0; --n)
        if (const NamedReference* r = findNamed(text.substr(0, n)))
            return CharacterReference{n, text.substr(0, n), r->first, r->second};
    return std::nullopt;
}

void appendAsHtmlText(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
}

DeviceCharacters::DeviceCharacters(std::string codePage) : m_codePage(std::move(codePage)) {
    // Every device code page is a superset of ASCII except the few that a user can name on purpose
    // (UTF-16 and the like), which go through the converter for every character.
    m_asciiSafe = toCodePage("Aa<&\n", m_codePage) == "Aa<&\n";
}

void DeviceCharacters::append(std::string& out, char32_t c) {
    if (c < 0x80 && m_asciiSafe) {
        out.push_back(static_cast<char>(c));
        return;
    }
    auto it = m_forms.find(c);
    if (it == m_forms.end()) {
        std::string utf8;
        appendUtf8(utf8, c);
        ConvertedText converted = convertText(utf8, "UTF-8", m_codePage);
        it = m_forms.emplace(c, Form{std::move(converted.text), converted.withoutForm}).first;
    }
    out += it->second.bytes;
    m_withoutForm += it->second.withoutForm;
}

} // namespace folidex
