/*
 * Turns a UTF-8 book and its header into an ExportBook through a fixed chain of rewrites run by
 * prepareExport. Line ends are made uniform first, hard-wrapped lines are joined next, and blanks
 * are trimmed last, because the wrap test reads the blank lines and indents that trimming removes.
 * Each rewrite of the text runs inside carryBookMarks, so that mark offsets move along with it.
 * Title, identifier and chapters are derived from the finished text, and chapters are stored as
 * offsets into it, so the text must not change after they are set.
 */
#include "transfer/BookExport.h"

#include "core/ByteText.h"
#include "core/PalmDate.h"
#include "ebook/BookStructure.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace folidex {

namespace {

// A character of more than one byte that a reader's text has no place for: the C1 controls (the
// bytes windows-1252 leaves undefined come out as them) and U+FFFE and U+FFFF, which XML refuses.
bool unwanted(std::string_view seq) {
    // U+0080 to U+009F are the bytes C2 80 to C2 9F, so the second byte decides; C2 A0, the
    // no-break space, stays. The cast matters where char is signed, as 0xA0 would otherwise
    // compare as a negative number.
    return (seq.size() == 2 && seq[0] == '\xC2' && static_cast<unsigned char>(seq[1]) < 0xA0) ||
           seq == "\xEF\xBF\xBE" || seq == "\xEF\xBF\xBF";
}

// Lines ended by LF alone, control characters out, malformed UTF-8 made U+FFFD; the marks carried.
void normalizeLines(Book& book) {
    carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
        const std::string_view in = book.text;
        std::string out;
        out.reserve(in.size());
        OffsetCursor cursor(&marks);
        std::size_t i = 0;
        while (i < in.size()) {
            // Called before the input at i is handled, while out.size() is still the place where
            // its output will start. Later in the loop, a mark on this character would land behind
            // it.
            cursor.reach(i, out.size());
            const auto c = static_cast<unsigned char>(in[i]);
            if (c < 0x80) {
                if (c == '\r') {
                    out.push_back('\n');
                    // CR LF is taken as one line end, so "a\r\nb" gives "a\nb" and no blank line
                    // that hardWrapped would count as a paragraph break.
                    i += i + 1 < in.size() && in[i + 1] == '\n' ? 2 : 1;
                    continue;
                }
                if (c == '\n' || c == '\f' || c == '\v')
                    out.push_back('\n');
                else if (c == '\t' || (c >= 0x20 && c != 0x7F))
                    out.push_back(static_cast<char>(c));
                ++i;
                continue;
            }
            // A UTF-8 sequence has at most four bytes, and substr shortens the piece at the end of
            // the text. A length of 0 means malformed: one byte is passed over and the next is
            // tried afresh, so two bad bytes in a row give two U+FFFD.
            const std::size_t n = utf8SequenceLength(in.substr(i, 4));
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                const std::string_view seq = in.substr(i, n);
                if (!unwanted(seq))
                    out += seq;
                i += n;
            }
        }
        cursor.finish(out.size());
        // The view in reads book.text, so the new text may replace it only after the last read.
        book.text = std::move(out);
    });
}

// Names and notes as XML may hold them: well-formed UTF-8, control characters but tabs and line feeds
// left out.
std::string cleanText(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (c == '\r')
                out.push_back('\n');
            else if (c == '\t' || c == '\n' || c >= 0x20)
                out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const std::size_t n = utf8SequenceLength(in.substr(i, 4));
        // A malformed byte counts as a piece of one byte, so i moves on in either case and the
        // loop ends.
        const std::string_view seq = in.substr(i, n == 0 ? 1 : n);
        if (n == 0)
            out += "\xEF\xBF\xBD";
        else if (!unwanted(seq))
            out += seq;
        i += seq.size();
    }
    return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "Глава" is 10 bytes but 5
// characters; counted in bytes, Cyrillic or Chinese lines would seem too long to be wrapped ones.
std::size_t characters(std::string_view line) {
    std::size_t n = 0;
    for (const char c : line)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Nine in ten lines of at most 100 characters, and paragraphs of several lines each, told apart by
// blank lines or by an indented first line: the paragraphs were wrapped by their maker.
bool hardWrapped(std::string_view text) {
    std::vector<std::size_t> lengths;
    std::size_t blocks = 0;
    std::size_t indented = 0;
    bool previousNonBlank = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (!blank) {
            lengths.push_back(characters(line));
            // A block opens at a line with text that follows a blank line or starts the book.
            blocks += !previousNonBlank;
            indented += line.front() == ' ' || line.front() == '\t';
        }
        previousNonBlank = !blank;
        start = end + 1;
    }
    const std::size_t n = lengths.size();
    // Fewer than eight lines with text are too few to judge, and the text is left as it is.
    if (n < 8)
        return false;
    // Index of the line length that nine tenths of the lines stay below or equal. With 20 lines it
    // is 18, the 19th shortest, so one line may be longer than the limit. nth_element puts just
    // that length in place, without a full sort.
    const std::size_t ninety = n * 9 / 10;
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(ninety), lengths.end());
    if (lengths[ninety] > 100)
        return false;
    const bool blankSeparated = blocks >= 2 && n >= 2 * blocks;
    // From a tenth to half of the lines are indented: with 20 lines, 2 to 10. More would mean that
    // paragraphs average under two lines, fewer that the indents are stray ones.
    const bool indentSeparated = indented * 10 >= n && indented * 2 <= n;
    return blankSeparated || indentSeparated;
}

// Each line without its leading and trailing blanks; blank lines out; the text ends with a LF.
void compactLines(Book& book) {
    carryBookMarks(book, [&](std::vector<Bookmark>& marks) {
        const std::string_view in = book.text;
        std::string out;
        // One byte more than the input, for the LF that a last line without one gains.
        out.reserve(in.size() + 1);
        OffsetCursor cursor(&marks);
        std::size_t start = 0;
        while (start < in.size()) {
            std::size_t end = in.find('\n', start);
            if (end == std::string_view::npos)
                end = in.size();
            // LF is not among the skipped characters, so the search stops at the line's own end
            // when the line is blank; npos comes up when nothing but blanks is left in the text.
            const std::size_t first = in.find_first_not_of(" \t", start);
            if (first == std::string_view::npos || first >= end) {
                start = end + 1;
                continue; // a mark on a blank line goes to the next line's start
            }
            std::size_t last = end;
            while (last > first && (in[last - 1] == ' ' || in[last - 1] == '\t'))
                --last;
            cursor.reach(first, out.size());
            // Marks inside the kept part hold their distance from its first character. In "
            // storm" a mark at 4 is 2 past the first letter, and stays 2 past it once the indent
            // is gone.
            for (std::size_t p = cursor.next(); p < last; p = cursor.next())
                cursor.reach(p, out.size() + (p - first));
            out.append(in.substr(first, last - first));
            // Done before the LF is added, so a mark in the trailing blanks or on the line end
            // stays on this line and does not slip to the next one.
            cursor.reach(end, out.size());
            out.push_back('\n');
            start = end + 1;
        }
        cursor.finish(out.size());
        book.text = std::move(out);
    });
}

// The line from begin up to its LF, which is left out. begin may equal the text's size, which
// gives an empty line, but must not exceed it, as substr would throw.
std::string_view lineAt(std::string_view text, std::size_t begin) {
    const std::size_t end = text.find('\n', begin);
    return text.substr(begin, (end == std::string_view::npos ? text.size() : end) - begin);
}

// The search starts one before offset, so an offset on a LF belongs to the line that LF ends.
// Offset 0 is answered first, as 0 - 1 would wrap round and search the whole text.
std::size_t lineStart(std::string_view text, std::size_t offset) {
    if (offset == 0)
        return 0;
    const std::size_t lf = text.rfind('\n', offset - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

// A title cut to at most 120 bytes on a character boundary.
std::string shortTitle(std::string_view text) {
    // The limit is for the cut text; the ellipsis adds three bytes to it.
    const std::size_t n = utf8SafeLength(text, 120);
    std::string title(text.substr(0, n));
    if (n < text.size())
        title += "\xE2\x80\xA6"; // …
    return title;
}

// Changes a to z alone, whatever the locale, and leaves the bytes of longer characters untouched.
// Word tables compared with its result must allow for letters such as í that stay small.
std::string asciiUpper(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Tests letters and length, not their order, so "IIII" passes as "xii" does. Eight letters are
// enough for LXXXVIII.
bool isRomanNumeral(std::string_view word) {
    if (word.empty() || word.size() > 8)
        return false;
    for (const char c : asciiUpper(word))
        if (std::string_view("IVXLCDM").find(c) == std::string_view::npos)
            return false;
    return true;
}

bool isNumberWord(std::string_view word) {
    static constexpr std::array<std::string_view, 30> kWords{
        "ONE",    "TWO",    "THREE",    "FOUR",     "FIVE",    "SIX",     "SEVEN",     "EIGHT",    "NINE",     "TEN",
        "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN", "TWENTY",
        "FIRST",  "SECOND", "THIRD",    "FOURTH",   "FIFTH",   "SIXTH",   "SEVENTH",   "EIGHTH",   "NINTH",    "TENTH"};
    const std::string upper = asciiUpper(word);
    return std::find(kWords.begin(), kWords.end(), upper) != kWords.end();
}

// A word of digits is decided here by its length alone: "1984" passes, "12345" does not. An empty
// word fails all three tests, which chapterLikeLine relies on when nothing follows the chapter
// word.
bool isNumberToken(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return word.size() <= 4;
    return isRomanNumeral(word) || isNumberWord(word);
}

// 第 and a Chinese or Arabic number and 章, 回, 节, 卷, 部 or 篇.
bool chineseChapterLine(std::string_view line) {
    static constexpr std::string_view kOpen = "\xE7\xAC\xAC"; // 第
    if (!line.starts_with(kOpen) || line.size() > 120)
        return false;
    static constexpr std::array<std::string_view, 15> kDigits{
        "\xE9\x9B\xB6", "\xE3\x80\x87", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", "\xE5\x9B\x9B",
        "\xE4\xBA\x94", "\xE5\x85\xAD", "\xE4\xB8\x83", "\xE5\x85\xAB", "\xE4\xB9\x9D", "\xE5\x8D\x81",
        "\xE7\x99\xBE", "\xE5\x8D\x83", "\xE4\xB8\xA4"}; // 零〇一二三四五六七八九十百千两
    static constexpr std::array<std::string_view, 6> kClose{"\xE7\xAB\xA0", "\xE5\x9B\x9E", "\xE8\x8A\x82",
                                                            "\xE5\x8D\xB7", "\xE9\x83\xA8", "\xE7\xAF\x87"};
    std::size_t p = kOpen.size();
    std::size_t digits = 0;
    // p moves by one byte for an Arabic digit and by three for a Chinese one. For 第十二章 it goes 3,
    // 6, 9, and 章 is then looked for at 9. After eight digits the loop stops, so a ninth stands
    // where the closing character should be and the line is refused.
    while (p < line.size() && digits < 8) {
        if (line[p] >= '0' && line[p] <= '9') {
            ++p;
        } else if (const auto d = std::find_if(kDigits.begin(), kDigits.end(),
                                               [&](std::string_view x) { return line.substr(p).starts_with(x); });
                   d != kDigits.end()) {
            p += d->size();
        } else {
            break;
        }
        ++digits;
    }
    if (digits == 0)
        return false;
    return std::any_of(kClose.begin(), kClose.end(), [&](std::string_view x) { return line.substr(p).starts_with(x); });
}

// Two 64-bit hashes run side by side over the bytes. The state carries over between calls, so
// adding "ab" and then "c" equals adding "abc". Changing a constant or the mixing changes the
// identifier of every book.
struct Hash128 {
    std::uint64_t a = 0xcbf29ce484222325ULL;
    std::uint64_t b = 0x84222325cbf29ce4ULL;
    void add(std::string_view bytes) {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            a = (a ^ c) * 0x100000001b3ULL;
            // The high bits of the old b are folded back in, so b does not follow the same
            // recurrence as a with a mere change of start.
            b = (b ^ c) * 0x100000001b3ULL + (b >> 29);
        }
    }
};

// A name-based UUID (version 8: of this program's own making) of the title and text.
std::string bookIdentifier(std::string_view title, std::string_view text) {
    Hash128 h;
    h.add(title);
    // Keeps title and text apart: without it, title "ab" with text "c" would hash like "a" with
    // "bc". The length is given because a plain "\0" literal would make an empty view.
    h.add(std::string_view("\0", 1));
    h.add(text);
    std::uint64_t hi = h.a;
    std::uint64_t lo = h.b;
    // The version is the top four bits of the third group and the variant the top two of the
    // fourth, so these six bits are overwritten and 122 bits of hash remain.
    hi = (hi & ~0xF000ULL) | 0x8000ULL;             // version 8
    lo = (lo & ~(0xC0ULL << 56)) | (0x80ULL << 56); // variant 10
    char buf[64];
    // Groups of 8, 4 and 4 digits come from hi, of 4 and 12 from lo. With the prefix that is 45
    // characters, well within the buffer.
    std::snprintf(buf, sizeof buf, "urn:uuid:%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

std::string isoDate(std::int32_t stored) {
    const CalendarDate d = storedDateValue(stored);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return buf;
}

// A name of nothing but blanks comes back empty, which callers take as no name. Runs of blanks
// inside are left to collapsedBlanks.
std::string trimmedName(std::string_view name) {
    const std::size_t first = name.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = name.find_last_not_of(" \t\r\n");
    return collapsedBlanks(name.substr(first, last - first + 1));
}

// Collects the chapter starts in rising order, then makes each chapter end where the next begins.
// out.text and out.title must be set before the call.
void addChapters(ExportBook& out, const std::vector<Bookmark>& marks) {
    const std::string_view text = out.text;
    struct Start {
        std::size_t at;
        std::string title;
        bool headed;
    };
    std::vector<Start> starts;
    // Bookmarks rule out the search for chapter lines, even when all of them lie past the end and
    // are skipped.
    if (!marks.empty()) {
        for (const Bookmark& m : marks) {
            if (m.offset >= text.size())
                continue;
            const std::size_t at = lineStart(text, m.offset);
            // Two bookmarks on one line make one chapter, named by the first. The starts thus rise
            // strictly, and no chapter made from a bookmark is empty.
            if (!starts.empty() && starts.back().at >= at)
                continue;
            const std::string_view line = lineAt(text, at);
            const std::string name = trimmedName(m.name);
            // Bookmark "Chapter 1" on the line "Chapter 1. The Storm" takes the whole line as
            // title and marks it as heading. Past 240 bytes the line is taken for a paragraph that
            // happens to begin with the name, and the name alone is used.
            if (!name.empty() && line.starts_with(name) && line.size() <= 240)
                starts.push_back({at, std::string(line), true});
            else
                starts.push_back({at, name.empty() ? shortTitle(line) : name, false});
        }
    } else {
        for (std::size_t at = 0; at < text.size();) {
            const std::string_view line = lineAt(text, at);
            if (chapterLikeLine(line))
                starts.push_back({at, std::string(line), true});
            at += line.size() + 1;
        }
    }
    // Covers the text before the first start, and also the case of no starts at all. With starts
    // at 120 and 300 in 500 bytes, the chapters are [0, 120), [120, 300) and [300, 500); an empty
    // text gives [0, 0).
    if (starts.empty() || starts.front().at > 0)
        starts.insert(starts.begin(), Start{0, out.title, false});
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t end = i + 1 < starts.size() ? starts[i + 1].at : text.size();
        out.chapters.push_back({std::move(starts[i].title), starts[i].at, end, starts[i].headed});
    }
}

} // namespace

// Names are compared whole, after upper-casing and turning "windows-1251" into "CP1251"; a
// spelling that is not listed gives "und".
std::string languageOfCodePage(std::string_view codePage) {
    std::string name = asciiUpper(codePage);
    if (name.starts_with("WINDOWS-"))
        name = "CP" + name.substr(8);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kLanguages{{
        {"CP1251", "ru"},     {"KOI8-R", "ru"},     {"KOI8-U", "uk"}, {"CP1253", "el"},     {"ISO-8859-7", "el"},
        {"CP1254", "tr"},     {"ISO-8859-9", "tr"}, {"CP1255", "he"}, {"ISO-8859-8", "he"}, {"CP1256", "ar"},
        {"ISO-8859-6", "ar"}, {"CP1258", "vi"},     {"CP874", "th"},  {"TIS-620", "th"},    {"CP932", "ja"},
        {"SHIFT_JIS", "ja"},  {"EUC-JP", "ja"},     {"CP936", "zh"},  {"GB2312", "zh"},     {"GBK", "zh"},
        {"CP950", "zh-Hant"}, {"BIG5", "zh-Hant"},
    }};
    if (name == "CP949" || name == "EUC-KR")
        return "ko";
    if (name == "GB18030")
        return "zh";
    for (const auto& [page, language] : kLanguages)
        if (page == name)
            return std::string(language);
    return "und";
}

bool chapterLikeLine(std::string_view line) {
    if (line.size() > 240)
        return false;
    if (chineseChapterLine(line))
        return true;
    // Some words stand twice because asciiUpper leaves accented letters alone: "Capítulo" becomes
    // "CAPíTULO", while a line already in capitals has "CAPÍTULO".
    static constexpr std::array<std::string_view, 20> kWords{
        "CHAPTER",  "BOOK",     "PART",      "VOLUME",   "CANTO",    "ACT",      "CHAPITRE",
        "LIVRE",    "KAPITEL",  "TEIL",      "LIBRO",    "PARTE",    "CAPITOLO", "CAPITULO",
        "CAPÍTULO", "CAPíTULO", "HOOFDSTUK", "ROZDZIAŁ", "ROZDZIAł", "KAPITOLA"};
    // Cyrillic words in both cases, as the case helper sees ASCII only.
    static constexpr std::array<std::string_view, 6> kCyrillic{"Глава", "ГЛАВА", "глава", "Часть", "ЧАСТЬ", "часть"};
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view word = line.substr(0, space);
    const std::string upper = asciiUpper(word);
    const bool known = std::find(kWords.begin(), kWords.end(), upper) != kWords.end() ||
                       std::find(kCyrillic.begin(), kCyrillic.end(), word) != kCyrillic.end();
    if (!known)
        return false;
    std::size_t p = space;
    while (p < line.size() && line[p] == ' ')
        ++p;
    std::size_t q = p;
    // The number ends at a blank or at punctuation, so "XII." is read as "XII". In "Chapter
    // Twenty-One" the number is "Twenty", and the hyphen after it passes as an opener of a title.
    while (q < line.size() && line[q] != ' ' && line[q] != '.' && line[q] != ':' && line[q] != ',' && line[q] != '-' &&
           line[q] != ')')
        ++q;
    if (!isNumberToken(line.substr(p, q - p)))
        return false;
    // Nothing after the number, or punctuation that opens the chapter's own title.
    const std::string_view rest = line.substr(q);
    if (rest.find_first_not_of(" ") == std::string_view::npos)
        return true;
    // Plain words after the number mean prose: "Part one of the plan" is refused at "of". A comma
    // ends the number but opens no title, so "Book one, then" is refused too.
    const std::string_view after = rest.substr(rest.find_first_not_of(" "));
    return after.starts_with(".") || after.starts_with(":") || after.starts_with("-") || after.starts_with(")") ||
           after.starts_with("\xE2\x80\x93") || after.starts_with("\xE2\x80\x94"); // – —
}

// Looks at what follows the last dot, in either case, so "my.book.txt" counts and "Mr. Smith" does
// not. A name whose sole dot comes first, such as ".txt", has no stem and is not taken for a
// file's name.
bool looksLikeFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    static constexpr std::array<std::string_view, 16> kExtensions{"TXT", "TEXT", "PDB",  "PRC",   "DOC",  "DOCX",
                                                                  "RTF", "HTM",  "HTML", "XHTML", "EPUB", "FB2",
                                                                  "PML", "ODT",  "WPD",  "ZIP"};
    const std::string ext = asciiUpper(name.substr(dot + 1));
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

ExportBook prepareExport(Book book, const ExportHeader& header) {
    // Must come first: hardWrapped splits at LF alone, so a text with CR line ends would look like
    // one long line.
    normalizeLines(book);
    if (hardWrapped(book.text))
        carryBookMarks(book, [&](std::vector<Bookmark>& marks) { reflowText(book.text, &marks, false, "UTF-8"); });
    compactLines(book);

    ExportBook out;
    out.text = std::move(book.text);
    out.annotations = std::move(book.annotations);
    for (Annotation& a : out.annotations) {
        a.name = trimmedName(cleanText(a.name));
        a.text = cleanText(a.text);
        // The offset is held within the text, so one past the end becomes the end.
        std::size_t at = std::min(a.offset, out.text.size());
        const auto inWord = [&](std::size_t p) {
            return p < out.text.size() && !std::isspace(static_cast<unsigned char>(out.text[p]));
        };
        // A word here is a run of characters other than white space, punctuation included. In "the
        // storm broke" offset 6 moves to 9, while 4, the start of "storm", stays, as the character
        // before it is a blank. Offsets in rising order keep that order.
        if (at > 0 && inWord(at - 1))
            while (inWord(at))
                ++at;
        a.offset = at;
    }
    for (Bookmark& m : book.bookmarks)
        m.name = cleanText(m.name);
    // The header's name is still in its code page, unlike the book's text, so it is converted
    // before the UTF-8 cleaning.
    const std::string name = trimmedName(cleanText(fromCodePage(header.name, header.codePage)));
    const std::string firstLine = shortTitle(lineAt(out.text, 0));
    // A file's name is kept as title when the text has no first line to replace it; "Untitled" is
    // left for a book with neither name nor text.
    if (name.empty() || (looksLikeFileName(name) && !firstLine.empty()))
        out.title = firstLine.empty() ? std::string("Untitled") : firstLine;
    else
        out.title = name;
    out.language = languageOfCodePage(header.codePage);
    out.modified = isoDate(header.creationDate);
    // Needs the final title and text: the same book under another header name gets another
    // identifier if its title changes.
    out.identifier = bookIdentifier(out.title, out.text);
    addChapters(out, book.bookmarks);
    return out;
}

} // namespace folidex
