#pragma once
// The device code page and the conversions between it and the desktop's UTF-8.
//
// A Palm handheld shows an e-book's bytes in a single- or double-byte code page (windows-1252 in the
// West, windows-1251 for Russian, 936 or 950 for Chinese, ...). Inside a database, text and titles
// are bytes of that device code page; on the desktop (file names, the terminal, the clipboard, the
// editor) everything is UTF-8. UTF-8 is a valid device code page too (today's reader apps often read
// it): text then passes unconverted.
//
// Code pages are named as the converter (iconv) knows them: "CP1252", "windows-1251", "CP936",
// "UTF-8", "UTF-16LE", "ISO-8859-7", ... letter case aside. "Shift_JIS" and "BIG5" mean Windows'
// tables of those names (932 and 950). A name the converter does not know is taken as windows-1252.
//
// Conversions never throw and never fail. A character the target lacks becomes its closest form
// where one exists (curly quotes straight, dashes "-", "…" "...", "é" "e") and "?" otherwise; bytes
// that are not valid in the source encoding become "?" (U+FFFD when the target is UTF-8), except
// the five bytes windows-1252 leaves undefined, which stand for the control characters of the same
// number, as on Windows, so every byte of windows-1252 survives a trip through UTF-8. A UTF-8
// byte-order mark at the start of UTF-8 input is dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// The ANSI code page Windows gives the language (and territory or script) of a locale such as
// "ru_RU.UTF-8" or "sr_RS@latin": "CP1250" Central European, "CP1251" Cyrillic, "CP1252" Western,
// "CP1253" Greek, "CP1254" Turkish, "CP1255" Hebrew, "CP1256" Arabic, "CP1257" Baltic, "CP1258"
// Vietnamese, "CP874" Thai, "CP932" Japanese, "CP936" Simplified Chinese, "CP949" Korean, "CP950"
// Traditional Chinese (zh_TW, zh_HK, zh_MO). "CP1252" for every other locale, "C" and "POSIX".
std::string codePageForLocale(std::string_view locale);

// The code pages a user picks the device code page from: the Windows ANSI code pages of the table
// above, in number order, then "UTF-8".
const std::vector<std::string>& deviceCodePageChoices();

// True when the converter knows the name (letter case aside).
bool isKnownCodePage(std::string_view name);
// True for UTF-8 under any of its names ("UTF-8", "utf8", "CP65001").
bool isUtf8CodePage(std::string_view name);

// The system's own code page: the choice of codePageForLocale for the locale of the character type
// (LC_ALL, then LC_CTYPE, then LANG); on Windows the system's ANSI code page.
std::string systemCodePage();

// The device code page: chosen (a setting of the window, --codepage of the command line) when the
// converter knows it, else the name in FOLIDEX_CODEPAGE when it knows that, else systemCodePage().
std::string deviceCodePage(std::string_view chosen = {});
// True when deviceCodePage(chosen) is a code page named by the user (chosen, or FOLIDEX_CODEPAGE), not
// the locale's.
bool codePageChosen(std::string_view chosen);

struct ConvertedText {
    std::string text;
    // Characters with no form in the target (each written as one "?", or U+FFFD into UTF-8), and
    // bytes of the input that were no character of its encoding.
    std::size_t withoutForm = 0;
};

// bytes in the encoding from, as the encoding to.
ConvertedText convertText(std::string_view bytes, std::string_view from, std::string_view to);

// UTF-8 into a code page, and back.
std::string toCodePage(std::string_view utf8, std::string_view codePage);
std::string fromCodePage(std::string_view bytes, std::string_view codePage);

// The length of the longest start of text (bytes of codePage) of at most limit bytes that does not
// end inside a character: a UTF-8 sequence, or a double-byte character (a lead byte 0x81 or above
// and the byte after it) of the double-byte code pages (932, 936, 949, 950 and their kin).
std::size_t characterSafeLength(std::string_view text, std::size_t limit, std::string_view codePage);

// Text from the desktop (a title typed or given on the command line, a file name used as a title, a
// user name to look for) as bytes of the device code page: valid UTF-8 is converted; anything else is
// taken to be in a code page already (a Latin-1 file name) and kept as it is.
ConvertedText hostToDevice(std::string_view text, std::string_view codePage);

} // namespace folidex
