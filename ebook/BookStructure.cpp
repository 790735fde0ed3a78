#include "ebook/BookStructure.h"

#include "core/ByteText.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <re2/re2.h>

namespace folidex {
namespace {

// The text of the line is [start, end) and its break is [end, next), so end equals next only for a
// last line without a break.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;    // where its line break starts
    std::size_t next = 0;   // where the next line starts
    std::size_t length = 0; // in characters
    bool blank = true;
};

// Empty text gives no lines, and a break at the very end does not open another empty line. With
// utf8 false, length counts bytes.
std::vector<Line> linesOf(std::string_view text, bool utf8) {
    std::vector<Line> lines;
    std::size_t p = 0;
    while (p < text.size()) {
        Line line;
        line.start = p;
        while (p < text.size() && text[p] != '\n' && text[p] != '\r') {
            const auto c = static_cast<unsigned char>(text[p]);
            // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts each
            // character once, at its lead byte.
            if (!utf8 || (c & 0xC0) != 0x80)
                ++line.length;
            if (c != ' ' && c != '\t')
                line.blank = false;
            ++p;
        }
        line.end = p;
        // CR LF is taken as one break of two bytes; LF CR is two breaks, with an empty line
        // between them.
        if (p < text.size())
            p += text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
        line.next = p;
        lines.push_back(line);
    }
    return lines;
}

// The line's last character ends a sentence: ".", "!" or "?", with closing quotes and brackets after it.
bool endsSentence(std::string_view line, bool utf8) {
    // Scans backwards over closing marks until another byte stops it: for `he left.")` it drops
    // the bracket and the quote, then finds the full stop. A line of closing marks alone reaches 0
    // and gives false.
    std::size_t end = line.size();
    while (end > 0) {
        const auto c = static_cast<unsigned char>(line[end - 1]);
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == ')' || c == ']' || c == '_' || c == '*') {
            --end;
        } else if (utf8 && end >= 3 && line.substr(end - 3, 2) == "\xE2\x80" && (c == 0x99 || c == 0x9D)) { // ’ ”
            end -= 3;
        } else if (utf8 && end >= 2 && line.substr(end - 2) == "\xC2\xBB") { // »
            end -= 2;
        } else if (!utf8 && (c == 0x92 || c == 0x94 || c == 0xBB)) {
            --end;
        } else {
            break;
        }
    }
    return end > 0 && (line[end - 1] == '.' || line[end - 1] == '!' || line[end - 1] == '?');
}

// Knows ASCII, Latin-1, Greek and Cyrillic ranges; 0xD7 is the multiplication sign amid the
// Latin-1 capitals. A capital from another range gives false, which makes reflowText join the
// line.
bool isUpperCase(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x386 && c <= 0x3AB) ||
           (c >= 0x400 && c <= 0x42F);
}

// The line starts with a capital letter, after opening quotes and brackets.
bool startsCapital(std::string_view line, std::string_view codePage, bool utf8) {
    std::size_t p = 0;
    while (p < line.size()) {
        const auto c = static_cast<unsigned char>(line[p]);
        if (c == '"' || c == '\'' || c == '(' || c == '[' || c == '_' || c == '*')
            ++p;
        else if (utf8 && line.substr(p, 3) == "\xE2\x80\x9C") // “
            p += 3;
        else if (utf8 && line.substr(p, 2) == "\xC2\xAB") // «
            p += 2;
        else if (!utf8 && (c == 0x91 || c == 0x93 || c == 0xAB))
            ++p;
        else
            break;
    }
    if (p >= line.size())
        return false;
    const auto c = static_cast<unsigned char>(line[p]);
    if (c < 0x80)
        return isUpperCase(c);
    // Four bytes hold the longest UTF-8 sequence, and two hold a character of a double-byte code
    // page.
    const std::string first = utf8 ? std::string(line.substr(p, 4)) : fromCodePage(line.substr(p, 2), codePage);
    const std::size_t n = utf8SequenceLength(first);
    if (n < 2)
        return false;
    // The mask keeps the lead byte's payload bits, and each further byte adds six. For C3 89, n is
    // 2 and the mask 0x1F, giving 3 << 6 | 9 = 0xC9, a capital.
    char32_t value = static_cast<unsigned char>(first[0]) & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i)
        value = value << 6 | (static_cast<unsigned char>(first[i]) & 0x3F);
    return isUpperCase(value);
}

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

void reflowText(Bytes& text, std::vector<Bookmark>* marks, bool collapseBreaks, std::string_view codePage,
                std::size_t width) {
    const bool utf8 = isUtf8CodePage(codePage);
    const std::vector<Line> lines = linesOf(text, utf8);

    std::vector<std::size_t> lengths;
    if (width == 0)
        for (const Line& l : lines)
            if (!l.blank)
                lengths.push_back(l.length);
    if (!lengths.empty()) {
        const std::size_t at = lengths.size() * 9 / 10;
        std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(at), lengths.end());
        width = lengths[at];
    }
    const auto isShort = [&](const Line& l) { return 4 * l.length < 3 * width; };
    // The wrap would have put the first word of next on line: so line ended where its paragraph did.
    const auto hadRoomFor = [&](const Line& line, std::string_view next) {
        std::size_t word = 0;
        for (std::size_t i = 0; i < next.size() && next[i] != ' ' && next[i] != '\t'; ++i)
            if (!utf8 || (static_cast<unsigned char>(next[i]) & 0xC0) != 0x80)
                ++word;
        return line.length + 1 + word <= width;
    };

    // Which line breaks become a space: that after line i when joined[i].
    std::vector<bool> joined(lines.size(), false);
    for (std::size_t i = 0; i < lines.size();) {
        if (lines[i].blank) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool allShort = true;
        while (end < lines.size() && !lines[end].blank) {
            allShort = allShort && isShort(lines[end]);
            ++end;
        }
        if (!(allShort && end - i >= 2)) {
            for (std::size_t k = i; k + 1 < end; ++k) {
                const std::string_view a(text.data() + lines[k].start, lines[k].end - lines[k].start);
                const std::string_view b(text.data() + lines[k + 1].start, lines[k + 1].end - lines[k + 1].start);
                const bool indented = b[0] == ' ' || b[0] == '\t';
                const bool paragraphEnds =
                    hadRoomFor(lines[k], b) && endsSentence(a, utf8) && startsCapital(b, codePage, utf8);
                joined[k] = !indented && !paragraphEnds;
            }
        }
        i = end;
    }

    Bytes out;
    out.reserve(text.size());
    OffsetCursor cursor(marks);
    const auto copy = [&](std::size_t from, std::size_t to) {
        // Bytes of the input, with the marks among them placed as they are passed.
        for (;;) {
            cursor.reach(from, out.size());
            if (from >= to)
                return;
            const std::size_t stop = std::min(to, cursor.next());
            out.append(text, from, stop - from);
            from = stop;
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (i > 0 && joined[i - 1]) {
            // The spaces at the join go: one space stands for them and the line break.
            std::size_t start = l.start;
            while (start < l.end && (text[start] == ' ' || text[start] == '\t'))
                ++start;
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                out.pop_back();
            out += ' ';
            cursor.reach(start, out.size());
            copy(start, l.end);
        } else {
            copy(l.start, l.end);
        }
        if (joined[i]) {
            cursor.reach(l.end, out.size());
            continue;
        }
        for (std::size_t p = l.end; p < l.next; ++p) {
            cursor.reach(p, out.size());
            if (collapseBreaks && !out.empty() && isLineBreak(out.back()))
                continue;
            out += text[p];
        }
    }
    cursor.finish(out.size());
    text = std::move(out);
}

namespace {

// What a pattern may cost: RE2 keeps its compiled program and its matching state within the budget,
// and writing out the repetitions of a pattern no longer than kPatternMax takes about as much again
// at the most, so that no pattern costs much more than 64 MB however it is made.
constexpr std::size_t kPatternMax = 256;
constexpr std::int64_t kPatternMemory = std::int64_t{64} << 20;

// The extended regular expression in RE2's syntax: GNU's word edges \< and \> become \b, which
// finds the same lines; everything else means the same in both.
std::string inRe2Syntax(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '[') {
            // A bracket expression as it stands: a "]" first in it, and "[:alpha:]" inside, are its own.
            std::size_t end = i + 1;
            if (end < pattern.size() && pattern[end] == '^')
                ++end;
            if (end < pattern.size() && pattern[end] == ']')
                ++end;
            while (end < pattern.size() && pattern[end] != ']') {
                if (pattern[end] == '[' && end + 1 < pattern.size() &&
                    std::string_view(":.=").find(pattern[end + 1]) != std::string_view::npos) {
                    const std::size_t close = pattern.find(std::string{pattern[end + 1], ']'}, end + 2);
                    end = close == std::string_view::npos ? pattern.size() : close + 2;
                } else {
                    ++end;
                }
            }
            end = std::min(end + 1, pattern.size());
            out.append(pattern, i, end - i);
            i = end - 1;
        } else if (c == '\\' && i + 1 < pattern.size()) {
            const char next = pattern[++i];
            if (next == '<' || next == '>')
                out += "\\b";
            else
                (out += c) += next;
        } else {
            out += c;
        }
    }
    return out;
}

// The pattern compiled, or null with why set to the reason it cannot be used.
std::unique_ptr<RE2> compiledPattern(const std::string& pattern, std::string& why) {
    if (pattern.size() > kPatternMax) {
        why = "it is longer than " + std::to_string(kPatternMax) + " bytes";
        return nullptr;
    }
    RE2::Options options;
    options.set_posix_syntax(true); // POSIX extended syntax, with GNU's \w, \s and \b
    options.set_perl_classes(true);
    options.set_word_boundary(true);
    options.set_one_line(true); // each line is matched alone: ^ and $ are its ends
    options.set_log_errors(false);
    options.set_max_mem(kPatternMemory);
    auto compiled = std::make_unique<RE2>(inRe2Syntax(pattern), options);
    if (compiled->ok())
        return compiled;
    const std::string& part = compiled->error_arg();
    switch (compiled->error_code()) {
    case RE2::ErrorBadEscape:
        if (part.size() == 2 && part[1] >= '1' && part[1] <= '9') {
            why = "it refers back to a group (" + part +
                  "), which no matcher can do in a time bounded by the length of the line";
            return nullptr;
        }
        break;
    case RE2::ErrorRepeatSize:
        why = "it repeats too often (" + part +
              "): a count, or the counts of repetitions inside each other multiplied, may come to 1000 at most";
        return nullptr;
    case RE2::ErrorPatternTooLarge:
        why = "matching it would take more than " + std::to_string(kPatternMemory >> 20) + " MB";
        return nullptr;
    default:
        break;
    }
    why = "it is no extended regular expression (" + compiled->error() + ")";
    return nullptr;
}

} // namespace

std::string patternError(const std::string& pattern) {
    std::string why;
    compiledPattern(pattern, why);
    return why;
}

std::vector<Bookmark> patternBookmarks(std::string_view text, const std::string& pattern, std::string_view codePage) {
    std::string why;
    const std::unique_ptr<RE2> compiled = compiledPattern(pattern, why);
    if (!compiled)
        throw Error("the bookmark pattern \"" + pattern + "\" cannot be used: " + why);
    // The lines are matched as UTF-8; a code page's text is converted once, and its lines are the
    // UTF-8 text's lines one for one (line breaks are the same bytes in both).
    const bool utf8 = isUtf8CodePage(codePage);
    const std::string converted = utf8 ? std::string() : fromCodePage(text, codePage);
    const std::string_view matched = utf8 ? text : std::string_view(converted);
    const std::vector<Line> lines = linesOf(text, false);
    const std::vector<Line> matchedLines = utf8 ? lines : linesOf(matched, false);
    std::vector<Bookmark> marks;
    for (std::size_t i = 0; i < lines.size() && i < matchedLines.size(); ++i) {
        const std::string_view line =
            matched.substr(matchedLines[i].start, matchedLines[i].end - matchedLines[i].start);
        if (RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), *compiled))
            marks.push_back({std::string(text.substr(lines[i].start, lines[i].end - lines[i].start)), lines[i].start});
    }
    return marks;
}

void finishBookmarks(std::vector<Bookmark>& marks, std::string_view text, std::string_view codePage,
                     std::size_t nameMax) {
    settleBookmarks(marks, text);
    for (Bookmark& m : marks) {
        std::string_view from = m.name;
        if (trimBlankBytes(from).empty()) {
            const std::size_t end = text.find_first_of("\r\n", m.offset);
            from = text.substr(m.offset,
                               std::min<std::size_t>(end == std::string_view::npos ? text.size() : end, m.offset + 64) -
                                   m.offset);
        }
        std::string name = collapsedBlanks(from, 4 * nameMax);
        name.resize(characterSafeLength(name, nameMax, codePage));
        m.name = std::move(name);
    }
}

} // namespace folidex
