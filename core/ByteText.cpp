#include "core/ByteText.h"

#include <algorithm>

namespace folidex {

std::string_view trimBlankBytes(std::string_view text) {
    while (!text.empty() && isBlankByte(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlankByte(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string collapsedBlanks(std::string_view text, std::size_t limit) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (out.size() >= limit)
            break;
        if (isBlankByte(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string collapsedUtf8(std::string_view text, std::size_t limit) {
    std::string out = collapsedBlanks(text, limit);
    if (out.size() > limit)
        out.resize(limit);
    out.resize(utf8CompleteLength(out)); // no character cut in two at the end
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string_view untilNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::string nameFieldText(std::string_view field) {
    return std::string(trimBlankBytes(untilNul(field)));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t doubleByteSafeLength(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t step = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

std::size_t utf8SequenceLength(std::string_view text) {
    if (text.empty())
        return 0;
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x80)
        return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < len)
        return 0;
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < lo || second > hi)
        return 0;
    for (std::size_t i = 2; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return len;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII runs are most of any text: skipped without the sequence check.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(text.substr(i));
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool hasNonAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

std::size_t utf8SafeLength(std::string_view text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t step = std::max<std::size_t>(1, utf8SequenceLength(text.substr(i)));
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

std::size_t utf8CompleteLength(std::string_view text) {
    std::size_t start = text.size(); // back over the continuation bytes at the end
    while (start > 0 && text.size() - start < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return text.size();
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC2 ? 2 : 0;
    const std::size_t have = text.size() - (start - 1);
    return need > 0 && lead <= 0xF4 && have < need ? start - 1 : text.size();
}

} // namespace folidex
