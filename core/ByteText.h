#pragma once
// Small helpers on byte text (titles, name fields, codes, file names), whatever its code page: only
// ASCII bytes are looked at, so double-byte characters pass through whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace folidex {

// Spaces and control characters: the bytes 0x00..0x20.
constexpr bool isBlankByte(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// Without leading and trailing bytes 0x00..0x20.
std::string_view trimBlankBytes(std::string_view text);

// text with every run of blank bytes (0x00..0x20) made one space and none at either end, taken until
// the result holds at least limit bytes.
std::string collapsedBlanks(std::string_view text, std::size_t limit = std::string::npos);

// UTF-8 text collapsed as collapsedBlanks does, and cut to at most limit bytes between characters.
std::string collapsedUtf8(std::string_view text, std::size_t limit);

// Up to the first zero byte (all of it when there is none).
std::string_view untilNul(std::string_view text);

// The text of a name field: up to its first zero byte, then trimmed of blank bytes at both ends.
std::string nameFieldText(std::string_view field);

// A..Z made a..z; every other byte kept.
std::string asciiLower(std::string_view text);

// The value of a hexadecimal digit (0-9, a-f, A-F), or -1 for any other byte.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends code point c (at most 0x10FFFF) to out as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// The length of the longest start of text of at most limit bytes that does not end inside a
// double-byte character (a lead byte 0x81 or above and its trail byte).
std::size_t doubleByteSafeLength(std::string_view text, std::size_t limit);

// UTF-8 as the desktop writes it: the length (1 to 4) of the well-formed sequence that text starts
// with, or 0 when it starts with none (empty, a stray or cut byte, an overlong form, a surrogate).
std::size_t utf8SequenceLength(std::string_view text);
// True when text is well-formed UTF-8 throughout (also when empty or plain ASCII).
bool isValidUtf8(std::string_view text);
// True when text holds a byte above 0x7F.
bool hasNonAscii(std::string_view text);
// The length of the longest start of text of at most limit bytes that does not end inside a UTF-8
// sequence (a byte that starts none counts as one character).
std::size_t utf8SafeLength(std::string_view text, std::size_t limit);
// The length of text without the start of a UTF-8 sequence that a cut left at its end.
std::size_t utf8CompleteLength(std::string_view text);

} // namespace folidex
