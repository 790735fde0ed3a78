#include "transfer/BookExport.h"

#include "books/HtmlBook.h"
#include "core/BookIdentity.h"
#include "core/ByteText.h"
#include "core/PalmDate.h"
#include "ebook/BookStructure.h"
#include "platform/CodePage.h"
#include "transfer/TealDocTags.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <span>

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
void normalizeLines(Bytes& text, std::vector<Bookmark>& marks) {
    const std::string_view in = text;
    std::string out;
    out.reserve(in.size());
    OffsetCursor cursor(&marks);
    std::size_t i = 0;
    while (i < in.size()) {
        cursor.reach(i, out.size());
        const auto c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            if (c == '\r') {
                out.push_back('\n');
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
    text = std::move(out);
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

// Each line without its leading and trailing blanks; blank lines out; the text ends with a LF.
void compactLines(Bytes& text, std::vector<Bookmark>& marks) {
    const std::string_view in = text;
    std::string out;
    out.reserve(in.size() + 1);
    OffsetCursor cursor(&marks);
    std::size_t start = 0;
    while (start < in.size()) {
        std::size_t end = in.find('\n', start);
        if (end == std::string_view::npos)
            end = in.size();
        const std::size_t first = in.find_first_not_of(" \t", start);
        if (first == std::string_view::npos || first >= end) {
            start = end + 1;
            continue; // a mark on a blank line goes to the next line's start
        }
        std::size_t last = end;
        while (last > first && (in[last - 1] == ' ' || in[last - 1] == '\t'))
            --last;
        cursor.reach(first, out.size());
        for (std::size_t p = cursor.next(); p < last; p = cursor.next())
            cursor.reach(p, out.size() + (p - first));
        out.append(in.substr(first, last - first));
        cursor.reach(end, out.size());
        out.push_back('\n');
        start = end + 1;
    }
    cursor.finish(out.size());
    text = std::move(out);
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

// A heading's kind: its word and number (what a contents entry repeats of it), and whether it opens a
// part (Book, Part, Volume, 卷, ...) rather than a chapter.
struct HeadingKind {
    std::string key;
    bool part = false;
};

// 第 and a Chinese or Arabic number and 章, 回, 节, 卷, 部 or 篇.
std::optional<HeadingKind> chineseChapterLine(std::string_view line) {
    static constexpr std::string_view kOpen = "\xE7\xAC\xAC"; // 第
    if (!line.starts_with(kOpen) || line.size() > 120)
        return std::nullopt;
    static constexpr std::array<std::string_view, 15> kDigits{
        "\xE9\x9B\xB6", "\xE3\x80\x87", "\xE4\xB8\x80", "\xE4\xBA\x8C", "\xE4\xB8\x89", "\xE5\x9B\x9B",
        "\xE4\xBA\x94", "\xE5\x85\xAD", "\xE4\xB8\x83", "\xE5\x85\xAB", "\xE4\xB9\x9D", "\xE5\x8D\x81",
        "\xE7\x99\xBE", "\xE5\x8D\x83", "\xE4\xB8\xA4"}; // 零〇一二三四五六七八九十百千两
    static constexpr std::array<std::string_view, 6> kClose{"\xE7\xAB\xA0", "\xE5\x9B\x9E", "\xE8\x8A\x82",
                                                            "\xE5\x8D\xB7", "\xE9\x83\xA8", "\xE7\xAF\x87"};
    std::size_t p = kOpen.size();
    std::size_t digits = 0;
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
        return std::nullopt;
    for (std::size_t c = 0; c < kClose.size(); ++c)
        if (line.substr(p).starts_with(kClose[c]))
            return HeadingKind{std::string(line.substr(0, p + kClose[c].size())), c >= 3};
    return std::nullopt;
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

namespace {

// "Prologue", "EPILOGUE", "Second Epilogue: 1820": a part of the book with no number of its own.
std::optional<HeadingKind> prologueLine(std::string_view line) {
    const std::string upper = asciiUpper(line.substr(0, line.find(':')));
    const std::size_t space = upper.find(' ');
    const std::string last = space == std::string::npos ? upper : upper.substr(space + 1);
    const bool ordinal = space == std::string::npos ||
                         (isNumberWord(upper.substr(0, space)) && upper.find(' ', space + 1) == std::string::npos);
    if (ordinal && (last == "PROLOGUE" || last == "EPILOGUE"))
        return HeadingKind{upper, true};
    return std::nullopt;
}

std::optional<HeadingKind> headingOf(std::string_view line) {
    if (line.size() > 240)
        return std::nullopt;
    if (std::optional<HeadingKind> chinese = chineseChapterLine(line))
        return chinese;
    if (std::optional<HeadingKind> prologue = prologueLine(line))
        return prologue;
    static constexpr std::array<std::string_view, 20> kWords{
        "CHAPTER",  "BOOK",     "PART",      "VOLUME",   "CANTO",    "ACT",      "CHAPITRE",
        "LIVRE",    "KAPITEL",  "TEIL",      "LIBRO",    "PARTE",    "CAPITOLO", "CAPITULO",
        "CAPÍTULO", "CAPíTULO", "HOOFDSTUK", "ROZDZIAŁ", "ROZDZIAł", "KAPITOLA"};
    // Cyrillic words in both cases, as the case helper sees ASCII only.
    static constexpr std::array<std::string_view, 6> kCyrillic{"Глава", "ГЛАВА", "глава", "Часть", "ЧАСТЬ", "часть"};
    static constexpr std::array<std::string_view, 7> kParts{"BOOK", "PART",  "VOLUME", "LIVRE",
                                                            "TEIL", "LIBRO", "PARTE"};
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view word = line.substr(0, space);
    const std::string upper = asciiUpper(word);
    const bool known = std::find(kWords.begin(), kWords.end(), upper) != kWords.end() ||
                       std::find(kCyrillic.begin(), kCyrillic.end(), word) != kCyrillic.end();
    if (!known)
        return std::nullopt;
    std::size_t p = space;
    while (p < line.size() && line[p] == ' ')
        ++p;
    std::size_t q = p;
    while (q < line.size() && line[q] != ' ' && line[q] != '.' && line[q] != ':' && line[q] != ',' && line[q] != '-' &&
           line[q] != ')')
        ++q;
    const std::string_view number = line.substr(p, q - p);
    if (!isNumberToken(number))
        return std::nullopt;
    const HeadingKind kind{upper + " " + asciiUpper(number),
                           std::find(kParts.begin(), kParts.end(), upper) != kParts.end() || word == "Часть" ||
                               word == "ЧАСТЬ" || word == "часть"};
    // Nothing after the number, or punctuation that opens the chapter's own title.
    const std::string_view rest = line.substr(q);
    if (rest.find_first_not_of(" ") == std::string_view::npos)
        return kind;
    const std::string_view after = rest.substr(rest.find_first_not_of(" "));
    if (after.starts_with(".") || after.starts_with(":") || after.starts_with("-") || after.starts_with(")") ||
        after.starts_with("\xE2\x80\x93") || after.starts_with("\xE2\x80\x94")) // – —
        return kind;
    return std::nullopt;
}

} // namespace

bool chapterLikeLine(std::string_view line) {
    return headingOf(line).has_value();
}

bool textIsHtml(std::string_view text) {
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    if (i >= text.size() || text[i] != '<')
        return false;
    const std::string head = asciiLower(text.substr(i, 64 * 1024));
    for (const std::string_view tag : {"<html", "<body", "<!doctype html"})
        if (head.find(tag) != std::string::npos)
            return true;
    std::size_t tags = 0;
    for (std::size_t at = head.find('<'); at != std::string::npos && tags < 12; at = head.find('<', at + 1)) {
        const std::string_view tag = std::string_view(head).substr(at + 1, 4);
        const bool known = tag.starts_with("p>") || tag.starts_with("p ") || tag.starts_with("/p>") ||
                           tag.starts_with("br") || tag.starts_with("div") ||
                           (tag.size() >= 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6');
        tags += known;
    }
    return tags >= 12;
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

namespace {

// The text's lines as they are before the passes: a line ends at LF, CR (CR LF as one), FF or VT.
bool endsLine(char c) {
    return c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
std::size_t lineStartAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    while (offset > 0 && !endsLine(text[offset - 1]))
        --offset;
    return offset;
}
std::size_t lineEndAt(std::string_view text, std::size_t offset) {
    while (offset < text.size() && !endsLine(text[offset]))
        ++offset;
    return offset;
}
std::size_t nextLineAt(std::string_view text, std::size_t end) {
    if (end >= text.size())
        return text.size();
    return end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
}

bool isControl(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// A line as the shaped text shows it: control characters out, blanks trimmed, well-formed.
std::string shownLine(std::string_view raw) {
    std::string line;
    line.reserve(raw.size());
    for (const char c : raw)
        if (!isControl(static_cast<unsigned char>(c)))
            line.push_back(c);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    line.erase(line.find_last_not_of(" \t") + 1);
    line.erase(0, first);
    return cleanText(line);
}

bool blankLine(std::string_view raw) {
    return std::all_of(raw.begin(), raw.end(),
                       [](char c) { return c == ' ' || c == '\t' || isControl(static_cast<unsigned char>(c)); });
}

// Whether the text was wrapped by its maker (nine in ten lines of at most 100 characters, and
// paragraphs of several lines each, told apart by blank lines or by an indented first line), and the
// line width its paragraphs were wrapped at (the length nine in ten lines do not exceed).
struct TextShape {
    bool hardWrapped = false;
    std::size_t width = 0;
};

TextShape textShapeOf(std::string_view text) {
    constexpr std::size_t kLongest = 4096; // longer lines count as this long
    std::vector<std::size_t> lengths(kLongest + 1, 0);
    std::size_t n = 0;
    std::size_t blocks = 0;
    std::size_t indented = 0;
    bool previousNonBlank = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = lineEndAt(text, start);
        std::size_t chars = 0;
        bool blank = true;
        bool first = true;
        bool indent = false;
        for (std::size_t i = start; i < end; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (isControl(c) || (c & 0xC0) == 0x80)
                continue;
            if (first)
                indent = c == ' ' || c == '\t';
            first = false;
            ++chars;
            blank = blank && (c == ' ' || c == '\t');
        }
        if (!blank) {
            ++lengths[std::min(chars, kLongest)];
            ++n;
            blocks += !previousNonBlank;
            indented += indent;
        }
        previousNonBlank = !blank;
        start = nextLineAt(text, end);
        if (end == text.size())
            break;
    }
    TextShape shape;
    if (n == 0)
        return shape;
    std::size_t seen = 0;
    const std::size_t ninety = n * 9 / 10;
    for (std::size_t length = 0; length <= kLongest; ++length) {
        seen += lengths[length];
        if (seen > ninety) {
            shape.width = length;
            break;
        }
    }
    const bool blankSeparated = blocks >= 2 && n >= 2 * blocks;
    const bool indentSeparated = indented * 10 >= n && indented * 2 <= n;
    shape.hardWrapped = n >= 8 && shape.width <= 100 && (blankSeparated || indentSeparated);
    return shape;
}

Block ruleBlock() {
    Block b;
    b.kind = Block::Kind::Rule;
    return b;
}

Inline markInline(Inline::Kind kind, std::string id) {
    Inline in;
    in.kind = kind;
    in.id = std::move(id);
    return in;
}

Block paragraphOf(Inline in) {
    Block b;
    b.inlines.push_back(std::move(in));
    return b;
}

// Something at a place of the text that the shaped chapters show.
struct Event {
    enum class Kind {
        Note,        // a note's reference; id: the note's
        Anchor,      // id
        Rule,        // a rule before what follows
        LinkStart,   // link: where the text from here leads
        LinkEnd,     // the text from here leads nowhere
        HeadingLine, // the line is a heading (level, alignment)
    };
    Kind kind = Kind::Note;
    std::size_t offset = 0; // into the book's text as it is before the passes
    std::string id;
    std::string link;
    int level = 2;
    Alignment alignment = Alignment::Start;

    static Event at(Kind kind, std::size_t offset, std::string id = {}, std::string link = {}) {
        Event e;
        e.kind = kind;
        e.offset = offset;
        e.id = std::move(id);
        e.link = std::move(link);
        return e;
    }
};

struct Chapter {
    std::size_t at = 0; // the start of its first line
    std::string title;
    bool headed = false; // its first line is its heading
    int level = 1;
};

struct Heading {
    std::size_t at = 0; // its line's start
    std::string line;
    std::string key;
    bool part = false;
};

// How many of the first headings make a contents list at the top of the text: from the first heading
// to where the text takes it up again, nothing but short lines (at most two besides each entry), and
// its entries come again after it in the same order (named: which heading each names). 0 when there is
// none.
std::size_t contentsList(const std::vector<Heading>& h, std::string_view text, std::vector<std::size_t>& named) {
    if (h.size() < 4)
        return 0;
    std::size_t j = 1;
    while (j < h.size() && h[j].key != h[0].key)
        ++j;
    if (j >= h.size() || j < 2)
        return 0;
    std::size_t others = 0;
    std::size_t next = 1; // the next heading among the list's lines
    for (std::size_t at = h[0].at; at < h[j].at;) {
        const std::size_t end = lineEndAt(text, at);
        if (end - at > 200)
            return 0;
        if (next < j && at == h[next].at)
            ++next;
        else if (at != h[0].at && !blankLine(text.substr(at, end - at)))
            ++others;
        if (others > 2 * j)
            return 0;
        at = nextLineAt(text, end);
        if (end == text.size())
            break;
    }
    named.assign(j, std::string::npos);
    std::size_t matched = 0;
    std::size_t p = j;
    for (std::size_t i = 0; i < j; ++i) {
        std::size_t q = p;
        while (q < h.size() && h[q].key != h[i].key)
            ++q;
        if (q < h.size()) {
            named[i] = q;
            p = q + 1;
            ++matched;
        }
    }
    // Of a book cut short, the list names more than the text holds: four in five of the headings the
    // text has (or of the list's entries, when fewer) are enough.
    return matched >= 2 && matched * 5 >= std::min(j, h.size() - j) * 4 ? j : 0;
}

// A part of a chapter after the passes: its text (a paragraph a line, each ended by LF) and where its
// events landed in it.
struct ShapedText {
    Bytes text;
    std::vector<std::pair<std::size_t, std::size_t>> events; // offset, index into the events
};

// The passes over raw[begin, end) of the text, cut into segments at breaks (offsets, in order) that
// no paragraph is joined across.
ShapedText shapedText(std::string_view raw, std::size_t begin, std::size_t end, const std::vector<std::size_t>& breaks,
                      const std::vector<Event>& events, std::size_t firstEvent, std::size_t lastEvent,
                      const TextShape& shape) {
    ShapedText out;
    std::size_t e = firstEvent;
    auto b = std::upper_bound(breaks.begin(), breaks.end(), begin);
    for (std::size_t from = begin; from < end || (from == end && e < lastEvent);) {
        const std::size_t to = b != breaks.end() && *b < end ? *b++ : end;
        Bytes part(raw.substr(from, to - from));
        std::vector<Bookmark> marks;
        for (; e < lastEvent && (events[e].offset < to || to == end); ++e)
            marks.push_back({std::to_string(e), events[e].offset - from});
        normalizeLines(part, marks);
        if (shape.hardWrapped)
            reflowText(part, &marks, false, "UTF-8", shape.width);
        compactLines(part, marks);
        for (const Bookmark& m : marks)
            out.events.emplace_back(out.text.size() + m.offset, std::stoul(m.name));
        out.text += part;
        if (to == end)
            break;
        from = to;
    }
    // A note placed inside a word goes to the word's end, where a reader shows its mark.
    const auto inWord = [&](std::size_t p) {
        return p < out.text.size() && !std::isspace(static_cast<unsigned char>(out.text[p]));
    };
    for (auto& [offset, index] : out.events)
        if (events[index].kind == Event::Kind::Note && offset > 0 && inWord(offset - 1))
            while (inWord(offset))
                ++offset;
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });
    return out;
}

// The blocks of a shaped part: a paragraph (or heading) a line, the events in their places.
std::vector<Block> blocksOf(const ShapedText& shaped, const std::vector<Event>& events, int headingLevel) {
    std::vector<Block> blocks;
    const std::string_view text = shaped.text;
    std::size_t k = 0;
    std::string link;
    const auto flush = [&](Block& b, std::size_t from, std::size_t to) {
        if (to > from)
            b.inlines.push_back(textInline(std::string(text.substr(from, to - from)), 0, link));
    };
    const auto apply = [&](Block& b, const Event& e) {
        switch (e.kind) {
        case Event::Kind::Note:
            b.inlines.push_back(markInline(Inline::Kind::NoteRef, e.id));
            break;
        case Event::Kind::Anchor:
            b.inlines.push_back(markInline(Inline::Kind::Anchor, e.id));
            break;
        case Event::Kind::LinkStart:
            link = e.link;
            break;
        case Event::Kind::LinkEnd:
            link.clear();
            break;
        case Event::Kind::HeadingLine:
            b.kind = Block::Kind::Heading;
            b.level = e.level;
            b.alignment = e.alignment;
            break;
        case Event::Kind::Rule:
            break;
        }
    };
    for (std::size_t ls = 0; ls < text.size();) {
        const std::size_t le = text.find('\n', ls);
        // Rules placed at the line's start come before it.
        while (k < shaped.events.size() && shaped.events[k].first <= ls &&
               events[shaped.events[k].second].kind == Event::Kind::Rule) {
            blocks.push_back(ruleBlock());
            ++k;
        }
        Block b;
        if (ls == 0 && headingLevel > 0) {
            b.kind = Block::Kind::Heading;
            b.level = headingLevel;
        }
        std::size_t at = ls;
        bool ruleAfter = false;
        for (; k < shaped.events.size() && shaped.events[k].first <= le; ++k) {
            const std::size_t place = std::max(shaped.events[k].first, ls);
            const Event& e = events[shaped.events[k].second];
            if (e.kind == Event::Kind::Rule) {
                if (place <= ls && b.inlines.empty())
                    blocks.push_back(ruleBlock());
                else
                    ruleAfter = true;
                continue;
            }
            flush(b, at, place);
            at = place;
            apply(b, e);
        }
        flush(b, at, le);
        link.clear(); // a link never reaches over a line's end
        blocks.push_back(std::move(b));
        if (ruleAfter)
            blocks.push_back(ruleBlock());
        ls = le + 1;
    }
    // What lies at the very end: rules after the text, references at the last paragraph's end.
    for (; k < shaped.events.size(); ++k) {
        const Event& e = events[shaped.events[k].second];
        if (e.kind == Event::Kind::Rule) {
            blocks.push_back(ruleBlock());
            continue;
        }
        if (e.kind != Event::Kind::Note && e.kind != Event::Kind::Anchor)
            continue;
        if (blocks.empty() ||
            !(blocks.back().kind == Block::Kind::Paragraph || blocks.back().kind == Block::Kind::Heading))
            blocks.emplace_back();
        apply(blocks.back(), e);
    }
    return blocks;
}

// Where a chapter of raw[begin, end) is cut into parts of at most kShapedChapterText: at a paragraph's
// start (after a blank line) where one lies in the second half of a part, else at a line's start, else
// at a character's.
std::vector<std::size_t> partStarts(std::string_view raw, std::size_t begin, std::size_t end) {
    std::vector<std::size_t> starts{begin};
    std::size_t from = begin;
    while (end - from > kShapedChapterText) {
        const std::size_t limit = from + kShapedChapterText;
        std::size_t cut = 0;
        std::size_t anyLine = 0;
        for (std::size_t p = limit; p > from + kShapedChapterText / 2 && !cut; --p) {
            if (!endsLine(raw[p - 1]))
                continue;
            if (!anyLine)
                anyLine = p;
            const std::size_t before = lineStartAt(raw, p - 1);
            if (blankLine(raw.substr(before, p - 1 - before)))
                cut = p;
        }
        if (!cut)
            cut = anyLine ? anyLine : from + utf8SafeLength(raw.substr(from), kShapedChapterText);
        if (cut <= from)
            cut = limit;
        starts.push_back(cut);
        from = cut;
    }
    return starts;
}

std::string trimmedText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

Alignment tealDocAlignment(std::string_view align) {
    const std::string a = asciiUpper(align);
    return a == "CENTER" || a == "CENTRE" ? Alignment::Centre : a == "RIGHT" ? Alignment::End : Alignment::Start;
}

} // namespace

void shapePlainBook(Book book, const PlainBookHeader& header, bool tealDocTags, RichBookSink& sink) {
    std::vector<TealDocTag> tags;
    if (tealDocTags)
        tags = takeTealDocTags(book);
    const std::string_view text = book.text;

    // What a reader shows of the book.
    BookDescription description;
    const std::string name = trimmedName(cleanText(fromCodePage(header.name, header.codePage)));
    std::string firstLine;
    for (std::size_t at = 0; at < text.size() && firstLine.empty();) {
        const std::size_t end = lineEndAt(text, at);
        firstLine = shortTitle(shownLine(text.substr(at, end - at)));
        at = nextLineAt(text, end);
        if (end == text.size())
            break;
    }
    if (name.empty() || (looksLikeFileName(name) && !firstLine.empty()))
        description.title = firstLine.empty() ? std::string("Untitled") : firstLine;
    else
        description.title = name;
    description.language = languageOfCodePage(header.codePage);
    description.modified = isoDateTime(header.creationDate);
    description.identifier = contentIdentifier({description.title, text});

    if (textIsHtml(text)) {
        HtmlBookSource source;
        source.chaptersAtPageBreaks = true;
        BookDescription html = description;
        if (name.empty() || looksLikeFileName(name))
            html.title.clear(); // the page's own title
        readHtmlBook(text, source, html, sink);
        return;
    }
    sink.describe(description);
    const TextShape shape = textShapeOf(text);
    std::vector<Event> events;
    std::vector<std::size_t> breaks;
    const auto lineBreaks = [&](std::size_t at) {
        const std::size_t start = lineStartAt(text, at);
        breaks.push_back(start);
        breaks.push_back(lineEndAt(text, start));
    };

    // The chapters: from the bookmarks, else from the headings.
    std::vector<Chapter> chapters;
    std::vector<std::pair<std::size_t, std::string>> navigation; // chapter, title
    std::vector<Heading> headings;
    if (!book.bookmarks.empty()) {
        for (Bookmark& m : book.bookmarks) {
            // A bookmark on the line breaks or blanks before its line is that line's.
            std::size_t at = std::min(m.offset, text.size());
            while (at < text.size() && (endsLine(text[at]) || text[at] == ' ' || text[at] == '\t'))
                ++at;
            const std::string markName = trimmedName(cleanText(m.name));
            if (at == text.size() && !chapters.empty()) { // past the text: its end, in the last chapter
                navigation.emplace_back(chapters.size() - 1, markName.empty() ? chapters.back().title : markName);
                continue;
            }
            at = lineStartAt(text, at);
            if (chapters.empty() || chapters.back().at < at) {
                const std::string line = shownLine(text.substr(at, lineEndAt(text, at) - at));
                if (!markName.empty() && line.starts_with(markName) && line.size() <= 240)
                    chapters.push_back({at, line, true});
                else
                    chapters.push_back({at, markName.empty() ? shortTitle(line) : markName, false});
                breaks.push_back(at);
            }
            navigation.emplace_back(chapters.size() - 1, markName.empty() ? chapters.back().title : markName);
        }
    } else {
        for (const TealDocTag& t : tags)
            if (t.kind == TealDocTag::Kind::Header && !trimmedText(t.text).empty())
                headings.push_back({lineStartAt(text, t.offset), cleanText(trimmedText(t.text)),
                                    asciiUpper(trimmedText(t.text)), false});
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = lineEndAt(text, at);
            const std::string_view raw = text.substr(at, end - at);
            // Only a line that may be one is looked at closely: a word and a number, 第, or a prologue.
            const auto holds = [&](std::string_view part) { return raw.find(part) != std::string_view::npos; };
            if (raw.size() <= 300 && (holds(" ") || holds("\xE7\xAC\xAC") || holds("ogue") || holds("OGUE"))) {
                const std::string line = shownLine(raw);
                if (const std::optional<HeadingKind> kind = headingOf(line))
                    headings.push_back({at, line, kind->key, kind->part});
            }
            at = nextLineAt(text, end);
            if (end == text.size())
                break;
        }
        std::stable_sort(headings.begin(), headings.end(),
                         [](const Heading& a, const Heading& b) { return a.at < b.at; });
        headings.erase(std::unique(headings.begin(), headings.end(),
                                   [](const Heading& a, const Heading& b) { return a.at == b.at; }),
                       headings.end());
    }
    std::vector<std::size_t> named;
    const std::size_t listed = contentsList(headings, text, named);
    const bool parts = std::any_of(headings.begin() + static_cast<std::ptrdiff_t>(listed), headings.end(),
                                   [](const Heading& h) { return h.part; }) &&
                       std::any_of(headings.begin() + static_cast<std::ptrdiff_t>(listed), headings.end(),
                                   [](const Heading& h) { return !h.part; });
    const std::size_t firstHeadingChapter = chapters.size();
    for (std::size_t i = listed; i < headings.size(); ++i) {
        chapters.push_back({headings[i].at, headings[i].line, true, parts && !headings[i].part ? 2 : 1});
        lineBreaks(headings[i].at);
    }
    // Text before the first chapter is one of the book's title (when it is more than blank lines, or
    // the book has no other).
    const bool front = chapters.empty() || (chapters.front().at > 0 && !blankLine(text.substr(0, chapters.front().at)));
    if (front) {
        chapters.insert(chapters.begin(), Chapter{0, description.title, false});
        for (auto& entry : navigation)
            ++entry.first;
    } else {
        chapters.front().at = 0; // the blank lines before it go with it
    }
    const std::size_t headingChapter = firstHeadingChapter + (front ? 1 : 0);
    const auto chapterId = [](std::size_t c) { return "chapter-" + std::to_string(c + 1); };

    // What the chapters show besides their text.
    for (std::size_t i = 0; i < listed; ++i) {
        lineBreaks(headings[i].at);
        if (named[i] == std::string::npos)
            continue;
        events.push_back(
            Event::at(Event::Kind::LinkStart, headings[i].at, {}, "#" + chapterId(headingChapter + named[i] - listed)));
        events.push_back(Event::at(Event::Kind::LinkEnd, lineEndAt(text, headings[i].at)));
    }
    std::vector<std::string> labels;
    for (const TealDocTag& t : tags)
        if (t.kind == TealDocTag::Kind::Label && !t.name.empty() &&
            std::find(labels.begin(), labels.end(), t.name) == labels.end()) {
            labels.push_back(t.name);
            events.push_back(Event::at(Event::Kind::Anchor, t.offset, "label-" + cleanText(t.name)));
        }
    for (const TealDocTag& t : tags) {
        if (t.kind == TealDocTag::Kind::Header && !trimmedText(t.text).empty()) {
            Event heading = Event::at(Event::Kind::HeadingLine, lineStartAt(text, t.offset));
            heading.alignment = tealDocAlignment(t.align);
            events.push_back(std::move(heading));
            lineBreaks(t.offset);
        } else if (t.kind == TealDocTag::Kind::Rule) {
            events.push_back(Event::at(Event::Kind::Rule, t.offset));
            breaks.push_back(t.offset);
        } else if (t.kind == TealDocTag::Kind::Link && !t.text.empty() && t.file.empty() &&
                   std::find(labels.begin(), labels.end(), t.target) != labels.end()) {
            events.push_back(Event::at(Event::Kind::LinkStart, t.offset, {}, "#label-" + cleanText(t.target)));
            events.push_back(Event::at(Event::Kind::LinkEnd, t.offset + t.text.size()));
        }
    }
    std::vector<RichNote> notes;
    for (std::size_t i = 0; i < book.annotations.size(); ++i) {
        const Annotation& a = book.annotations[i];
        RichNote note;
        note.id = "note-" + std::to_string(i + 1);
        if (const std::string title = trimmedName(cleanText(a.name)); !title.empty())
            note.blocks.push_back(paragraphOf(textInline(title, inline_style::Bold)));
        const std::string body = cleanText(a.text);
        for (std::size_t start = 0; start < body.size();) {
            std::size_t lf = body.find('\n', start);
            if (lf == std::string::npos)
                lf = body.size();
            if (const std::string line = trimmedText(std::string_view(body).substr(start, lf - start)); !line.empty())
                note.blocks.push_back(paragraphOf(textInline(line)));
            start = lf + 1;
        }
        events.push_back(Event::at(Event::Kind::Note, std::min(a.offset, text.size()), note.id));
        notes.push_back(std::move(note));
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.offset < b.offset; });
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());

    // Each chapter in parts, each part shaped and handed on before the next is read.
    std::size_t e = 0;
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        const std::size_t begin = chapters[c].at;
        const std::size_t end = c + 1 < chapters.size() ? chapters[c + 1].at : text.size();
        const std::vector<std::size_t> starts = partStarts(text, begin, end);
        for (std::size_t p = 0; p < starts.size(); ++p) {
            const std::size_t from = starts[p];
            const std::size_t to = p + 1 < starts.size() ? starts[p + 1] : end;
            const bool last = to == text.size();
            std::size_t stop = e;
            while (stop < events.size() && (events[stop].offset < to || last))
                ++stop;
            const ShapedText shaped = shapedText(text, from, to, breaks, events, e, stop, shape);
            e = stop;
            RichChapter chapter;
            if (p == 0) {
                chapter.title = chapters[c].title;
                chapter.id = chapterId(c);
                chapter.level = chapters[c].level;
            }
            chapter.blocks = blocksOf(shaped, events, p == 0 && chapters[c].headed ? chapters[c].level + 1 : 0);
            sink.chapter(std::move(chapter));
        }
    }
    std::vector<NavigationEntry> entries;
    entries.reserve(navigation.size());
    for (const auto& [c, title] : navigation)
        entries.push_back({title, "#" + chapterId(c), 1});
    sink.finish(std::move(notes), std::move(entries));
}

namespace {

// A plain book shaped into the sink, a rich one handed to it as it comes.
class ShapingTaker final : public BookTaker {
public:
    explicit ShapingTaker(RichBookSink& sink) : m_sink(sink) {}
    void plainBook(Book book, const PlainBookHeader& header, bool tealDocTags) override {
        shapePlainBook(std::move(book), header, tealDocTags, m_sink);
    }
    RichBookSink& richBook() override { return m_sink; }

private:
    RichBookSink& m_sink;
};

} // namespace

void readRichBook(const BookKindReader& reader, const InputFile& file, const BookReading& reading, RichBookSink& sink) {
    ShapingTaker taker(sink);
    reader.read(file, reading, taker);
}

} // namespace folidex
