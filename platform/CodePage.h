#pragma once
// The system's ANSI code page: the single- or double-byte character set that text reaching the
// program as Unicode (the editor, the clipboard, the word processor's output, file names used as
// titles) is turned into. E-book text itself is never converted.
//
// Conversions never throw and never fail: a character the code page cannot hold becomes "?", and
// bytes that are not valid in the source encoding are replaced (see each function).
#include <string>
#include <string_view>

namespace folidex {

// The name of the system's ANSI code page, one that the conversions below accept. Windows: the
// active code page ("CP1252", "CP936", ...). Elsewhere: the name in FOLIDEX_CODEPAGE when the
// converter knows it, otherwise the choice of codePageForLocale for the locale of the character
// type (LC_ALL, then LC_CTYPE, then LANG).
std::string ansiCodePageName();

// The ANSI code page Windows gives a locale such as "zh_TW.UTF-8": "GBK" for zh_CN and zh_SG (and
// Chinese without a territory), "BIG5" for zh_TW, zh_HK and zh_MO, "Shift_JIS" for Japanese,
// "CP949" for Korean, "windows-1252" for everything else, including "C" and "POSIX".
std::string codePageForLocale(std::string_view locale);

// UTF-8 to the bytes of the ANSI code page. A character it cannot hold, and each byte of invalid
// UTF-8, becomes "?". A leading byte-order mark is dropped.
std::string toAnsi(std::string_view utf8);

// Bytes of the ANSI code page to UTF-8. A byte (or byte pair) that the code page does not define
// becomes U+FFFD, except in windows-1252, where its five undefined bytes stand for the control
// characters of the same number, as on Windows.
std::string fromAnsi(std::string_view bytes);

// The same with a code page named explicitly (any name ansiCodePageName may give, or another
// name the converter knows). An unknown name is taken as windows-1252.
std::string toCodePage(std::string_view utf8, std::string_view codePage);
std::string fromCodePage(std::string_view bytes, std::string_view codePage);

} // namespace folidex
