/*
 * Turns the text of a Wine registry file into keys and values that can be looked up, and produces
 * a changed copy of that text. The constructor scans the text once, decoding key paths and value
 * names to UTF-8 but keeping each value's data as written, along with its byte range in m_text.
 * The read functions find a value by name and decode its data only then. withDword uses the
 * recorded ranges to splice one line into a copy, so everything else in the file stays byte for
 * byte.
 */
#include "platform/WineRegistry.h"

#include "core/ByteText.h"

#include <cstdio>

namespace folidex {

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded; the bytes of any other UTF-8 character must match exactly.
bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// A digit too large for the base counts as no digit: '9' in base 8 gives -1.
int digitValue(char c, int base) {
    const int v = hexDigitValue(c);
    return v < base ? v : -1;
}

// One character of UTF-8 at text[i] (advancing i); U+FFFD for a byte that starts none.
char32_t decodeUtf8(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80)
        return b;
    const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    // On failure i has moved past the first byte only, so the bytes after it are decoded on their
    // own.
    if (extra < 0 || i + static_cast<std::size_t>(extra) > text.size())
        return 0xFFFD;
    // The mask keeps the payload bits of the lead byte: E2 82 AC has extra = 2, so 0xE2 & 0x0F =
    // 2, and the two following bytes make it 0x20AC.
    char32_t c = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const auto t = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((t & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (t & 0x3F);
    }
    i += static_cast<std::size_t>(extra);
    return c;
}

// UTF-16 units as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string fromUtf16(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; ++i consumes the second
        // half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// A text in Wine's escapes, from text[i] up to the unescaped end character (i is left on it, or at
// the end of the text when it is missing), as UTF-8.
std::string unescape(std::string_view text, std::size_t& i, char end) {
    // Collected as UTF-16 because an escape names one UTF-16 unit: a character above U+FFFF comes
    // as two escapes, which can be joined only once both are there.
    std::u16string units;
    while (i < text.size() && text[i] != end) {
        // A backslash that is the last character of the text has nothing to escape and is taken as
        // itself.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            appendUtf16(units, decodeUtf8(text, i));
            continue;
        }
        const char c = text[i + 1];
        i += 2;
        // Pairs of an escape letter and the character it stands for. The literal is split after
        // \x1b because the following "f" would otherwise be read as another hexadecimal digit.
        const std::string_view simple = "a\ab\be\x1b"
                                        "f\fn\nr\rt\tv\v";
        // Letters stand at even places; a match at an odd place is a raw control character after
        // the backslash, not an escape letter.
        if (const std::size_t at = simple.find(c); at != std::string_view::npos && at % 2 == 0) {
            units.push_back(static_cast<char16_t>(simple[at + 1]));
        } else if (c == 'x' && i < text.size() && digitValue(text[i], 16) >= 0) {
            // Takes one to four digits and stops at the first other character; "\x" with no digit
            // after it falls through to a plain "x".
            unsigned v = 0;
            for (int k = 0; k < 4 && i < text.size() && digitValue(text[i], 16) >= 0; ++k)
                v = v * 16 + static_cast<unsigned>(digitValue(text[i++], 16));
            units.push_back(static_cast<char16_t>(v));
        } else if (digitValue(c, 8) >= 0) {
            // Up to three octal digits counting c itself: "\033" gives 27.
            unsigned v = static_cast<unsigned>(digitValue(c, 8));
            for (int k = 0; k < 2 && i < text.size() && digitValue(text[i], 8) >= 0; ++k)
                v = v * 8 + static_cast<unsigned>(digitValue(text[i++], 8));
            units.push_back(static_cast<char16_t>(v));
        } else {
            appendUtf16(units, static_cast<unsigned char>(c)); // "\\", "\"", "\[" and the like
        }
    }
    return fromUtf16(units);
}

// A name as Wine writes it between quotes.
std::string escapeName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        const char32_t c = decodeUtf8(name, i);
        char buffer[16];
        if (c > 0x7F) {
            std::u16string units;
            appendUtf16(units, c);
            for (const char16_t u : units) {
                // All four digits are written because unescape takes as many as four: "é" before
                // "a" becomes \x00e9a, while \xe9a would read back as the single unit 0xE9A.
                std::snprintf(buffer, sizeof buffer, "\\x%04x", static_cast<unsigned>(u));
                out += buffer;
            }
        } else if (c < 0x20) {
            // Three digits for the same reason: a digit that follows in the name must not be taken
            // into the escape.
            std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
            out += buffer;
        } else {
            if (c == '\\' || c == '"')
                out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

} // namespace

// key and open point at the element added last. A new key or value is added only while open is
// null, and key is set again at once, so neither is used after its container has grown.
WineRegistry::WineRegistry(std::string text) : m_text(std::move(text)) {
    m_isWine = std::string_view(m_text).substr(0, 21) == "WINE REGISTRY Version";
    Key* key = nullptr;
    Value* open = nullptr; // a value whose data goes on in the next line
    for (std::size_t begin = 0; begin < m_text.size();) {
        std::size_t lineEnd = m_text.find('\n', begin);
        // Ranges run to the start of the next line, so they include the line break, and a "\r"
        // that is cut from line below.
        const std::size_t next = lineEnd == std::string::npos ? m_text.size() : lineEnd + 1;
        if (lineEnd == std::string::npos)
            lineEnd = m_text.size();
        std::string_view line(m_text.data() + begin, lineEnd - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        // Tested before anything else, so a continuation line is data even when it starts with "["
        // or a quote. The lines "hex:01,02,\" and "  03,04" join to "hex:01,02,03,04".
        if (open) {
            std::size_t from = line.find_first_not_of(" \t");
            const std::string_view more = line.substr(from == std::string_view::npos ? line.size() : from);
            open->data += more;
            open->end = next;
            key->valuesEnd = next;
            // This line's own end says whether the value goes on (an empty line ends it).
            if (more.empty() || more.back() != '\\')
                open = nullptr;
            else
                open->data.pop_back();
        } else if (!line.empty() && line.front() == '[') {
            std::size_t i = 1;
            std::string path = unescape(line, i, ']');
            // Text after the "]" is ignored. Without a "]" key becomes null, and the lines below
            // are skipped until the next good key line, rather than being added to the previous
            // key.
            key = i < line.size() ? &m_keys.emplace_back(Key{std::move(path), {}, next}) : nullptr;
        } else if (key && !line.empty() && (line.front() == '"' || line.front() == '@')) {
            std::size_t i = 1;
            std::string name = line.front() == '@' ? std::string() : unescape(line, i, '"');
            if (line.front() == '"')
                ++i; // the closing quote
            // After "@" i is already at the "=". When the closing quote is missing i is past the
            // end, so the line is skipped.
            if (i < line.size() && line[i] == '=') {
                open = &key->values.emplace_back(Value{std::move(name), std::string(line.substr(i + 1)), begin, next});
                key->valuesEnd = next;
                if (!open->data.empty() && open->data.back() == '\\')
                    open->data.pop_back();
                else
                    open = nullptr;
            }
        } else if (key && !line.empty() && line.front() == '#') {
            // Moving valuesEnd past these lines makes a value added to a key without values land
            // below them.
            key->valuesEnd = next; // the key's metadata (#time, #class) comes before its values
        } else if (line.find_first_not_of(" \t") == std::string_view::npos) {
            key = nullptr; // a blank line ends a section
        }
        begin = next;
    }
    if (open && key)
        key->lastValueOpen = true;
}

const WineRegistry::Key* WineRegistry::findKey(std::string_view path) const {
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    // Wine writes each key once; the last section of a name counts, as when Wine loads the file.
    const Key* found = nullptr;
    for (const Key& key : m_keys)
        if (sameNoCase(key.path, path))
            found = &key;
    return found;
}

// Also true for a key that only keys below it imply: with "Software\Orvanta\Folidex" in the file,
// "Software\Orvanta" exists but "Software\Orv" does not, as a backslash must follow the match.
bool WineRegistry::hasKey(std::string_view path) const {
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    for (const Key& key : m_keys)
        if (sameNoCase(key.path.substr(0, path.size()), path) &&
            (key.path.size() == path.size() || key.path[path.size()] == '\\'))
            return true;
    return false;
}

// Looks only in the section findKey picks; values in an earlier section of the same key are not
// merged in. A name given twice yields the later value, which is also the one withDword replaces.
const WineRegistry::Value* WineRegistry::findValue(std::string_view keyPath, std::string_view name) const {
    const Key* key = findKey(keyPath);
    if (!key)
        return nullptr;
    const Value* found = nullptr;
    for (const Value& value : key->values)
        if (sameNoCase(value.name, name))
            found = &value;
    return found;
}

std::optional<std::string> WineRegistry::readString(std::string_view key, std::string_view name) const {
    const Value* value = findValue(key, name);
    if (!value)
        return std::nullopt;
    std::string_view data = value->data;
    // A str(2) value is returned as its text stands, with nothing in it expanded.
    if (data.substr(0, 7) == "str(2):")
        data.remove_prefix(7);
    if (data.empty() || data.front() != '"')
        return std::nullopt;
    std::size_t i = 1;
    std::string text = unescape(data, i, '"');
    if (i >= data.size())
        return std::nullopt; // no closing quote: a damaged line
    return text;
}

std::optional<std::uint32_t> WineRegistry::readDword(std::string_view key, std::string_view name) const {
    const Value* value = findValue(key, name);
    if (!value || value->data.substr(0, 6) != "dword:")
        return std::nullopt;
    const std::string_view digits = std::string_view(value->data).substr(6);
    // At most eight digits, so the sum below cannot overflow 32 bits.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t v = 0;
    for (const char c : digits) {
        const int d = digitValue(c, 16);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    return v;
}

// Returns the whole new text and leaves this object as it was, so a second change has to start
// from a WineRegistry built from the result. A missing key is not created but gives nullopt.
std::optional<std::string> WineRegistry::withDword(std::string_view keyPath, std::string_view name,
                                                   std::uint32_t value) const {
    const Key* key = findKey(keyPath);
    if (!key)
        return std::nullopt;
    char data[16];
    std::snprintf(data, sizeof data, "dword:%08x", static_cast<unsigned>(value));
    const auto line = [&](std::string_view spelt) {
        return (spelt.empty() ? std::string("@") : "\"" + escapeName(spelt) + "\"") + "=" + data + "\n";
    };
    std::string text = m_text;
    if (const Value* old = findValue(keyPath, name)) {
        // A value keeps the spelling of its name, as when Windows writes over it.
        text.replace(old->begin, old->end - old->begin, line(old->name));
    } else {
        const std::size_t at = key->valuesEnd;
        // A damaged file may end inside a value whose line goes on: an empty line ends it first, so the
        // new value does not become part of it.
        const std::string lead =
            std::string(at > 0 && text[at - 1] != '\n' ? "\n" : "") + (key->lastValueOpen ? "\n" : "");
        text.insert(at, lead + line(name));
    }
    return text;
}

} // namespace folidex
