// The registry export text format: parsing and writing, no file access (see RegistryText.h).
#include "platform/RegistryText.h"

#include "core/ByteText.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace folidex {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderOld = "REGEDIT4";

// ---------------------------------------------------------------------------------------------
// Names

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when path lies below parent ("A\B\C" below "A\B").
bool isBelow(std::string_view path, std::string_view parent) {
    return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
           sameRegistryName(path.substr(0, parent.size()), parent);
}

std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// The root's full name for a root name or abbreviation as a file may spell it; empty when unknown.
std::string canonicalRoot(std::string_view root) {
    const std::string r = upperAscii(root);
    if (r == "HKEY_CURRENT_USER" || r == "HKCU")
        return "HKEY_CURRENT_USER";
    if (r == "HKEY_CLASSES_ROOT" || r == "HKCR")
        return "HKEY_CLASSES_ROOT";
    if (r == "HKEY_LOCAL_MACHINE" || r == "HKLM")
        return "HKEY_LOCAL_MACHINE";
    if (r == "HKEY_USERS" || r == "HKU")
        return "HKEY_USERS";
    if (r == "HKEY_CURRENT_CONFIG" || r == "HKCC")
        return "HKEY_CURRENT_CONFIG";
    return {};
}

// ---------------------------------------------------------------------------------------------
// Reading

// A file saved by the Windows registry editor is UTF-16LE with a byte-order mark; turn it into UTF-8.
std::string fromUtf16le(std::string_view in) {
    std::string out;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(in[i]) |
                                          (static_cast<unsigned char>(in[i + 1]) << 8));
    };
    for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < in.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, static_cast<char32_t>(c));
    }
    return out;
}

std::string_view trimSpaces(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

// A quoted text at the start of s: "\\" and "\"" are escapes, any other backslash is itself.
// Returns the text and moves s past the closing quote; nullopt when the quote is never closed.
std::optional<std::string> takeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string text;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            text.push_back(s[++i]);
        } else if (c == '"') {
            s.remove_prefix(i + 1);
            return text;
        } else {
            text.push_back(c);
        }
    }
    return std::nullopt;
}

// The bytes of "hex:..", "hex(N):.." data: two hex digits per byte, separated by commas.
std::optional<std::string> hexData(std::string_view rhs) {
    const std::size_t colon = rhs.find(':');
    std::string_view list = rhs.substr(colon + 1);
    std::string bytes;
    while (true) {
        list = trimSpaces(list);
        if (list.empty())
            break;
        if (list.size() < 2 || hexDigitValue(list[0]) < 0 || hexDigitValue(list[1]) < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(hexDigitValue(list[0]) * 16 + hexDigitValue(list[1])));
        list = trimSpaces(list.substr(2));
        if (list.empty())
            break;
        if (list.front() != ',')
            return std::nullopt;
        list.remove_prefix(1);
    }
    return bytes;
}

// The hex type of "hex:" (3, REG_BINARY) or "hex(N):"; nullopt when rhs is not hex data.
std::optional<long long> hexType(std::string_view rhs) {
    if (rhs.size() >= 4 && sameRegistryName(rhs.substr(0, 4), "hex:"))
        return 3;
    if (rhs.size() < 6 || !sameRegistryName(rhs.substr(0, 4), "hex("))
        return std::nullopt;
    const std::size_t close = rhs.find("):");
    if (close == std::string_view::npos || close == 4 || close > 12)
        return std::nullopt;
    long long type = 0; // at most 8 hex digits
    for (std::size_t i = 4; i < close; ++i) {
        const int d = hexDigitValue(rhs[i]);
        if (d < 0)
            return std::nullopt;
        type = type * 16 + d;
    }
    return type;
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string quoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string hexList(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out.push_back(',');
        const auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string valueLine(const RegistryValue& v) {
    std::string line = v.name.empty() ? std::string("@") : quoted(v.name);
    line.push_back('=');
    switch (v.kind) {
    case RegistryValue::Kind::String:
        if (v.text.find_first_of("\r\n") != std::string::npos)
            line += "hex(1):" + hexList(v.text + '\0'); // one line per value
        else
            line += quoted(v.text);
        break;
    case RegistryValue::Kind::Dword: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        line += buf;
        break;
    }
    case RegistryValue::Kind::Other:
        line += v.raw;
        break;
    }
    return line;
}

} // namespace

bool sameRegistryName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::optional<std::string> registryRelativePath(std::string_view path) {
    if (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    if (path.find("\\\\") != std::string_view::npos || path.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    if (!path.empty() && (path.front() == '\\' || path.back() == '\\'))
        return std::nullopt;
    return std::string(path);
}

std::string joinRegistryPath(std::string_view base, std::string_view sub) {
    if (sub.empty())
        return std::string(base);
    return std::string(base) + "\\" + std::string(sub);
}

RegistryValue* RegistryTextKey::findValue(std::string_view name) {
    for (RegistryValue& v : values)
        if (sameRegistryName(v.name, name))
            return &v;
    return nullptr;
}

const RegistryValue* RegistryTextKey::findValue(std::string_view name) const {
    return const_cast<RegistryTextKey*>(this)->findValue(name);
}

void RegistryTextKey::setValue(RegistryValue value) {
    if (RegistryValue* old = findValue(value.name))
        *old = std::move(value);
    else
        values.push_back(std::move(value));
}

bool RegistryTextKey::removeValue(std::string_view name) {
    return std::erase_if(values, [&](const RegistryValue& v) { return sameRegistryName(v.name, name); }) > 0;
}

RegistryTextKey* RegistryDocument::findKey(std::string_view path) {
    for (RegistryTextKey& k : keys)
        if (sameRegistryName(k.path, path))
            return &k;
    return nullptr;
}

const RegistryTextKey* RegistryDocument::findKey(std::string_view path) const {
    return const_cast<RegistryDocument*>(this)->findKey(path);
}

bool RegistryDocument::keyExists(std::string_view path) const {
    if (path.find('\\') == std::string_view::npos)
        return true; // a root
    for (const RegistryTextKey& k : keys)
        if (sameRegistryName(k.path, path) || isBelow(k.path, path))
            return true;
    return false;
}

RegistryTextKey& RegistryDocument::makeKey(std::string_view path) {
    if (RegistryTextKey* k = findKey(path))
        return *k;
    keys.push_back(RegistryTextKey{std::string(path), {}, {}});
    return keys.back();
}

bool RegistryDocument::removeKey(std::string_view path) {
    return std::erase_if(keys, [&](const RegistryTextKey& k) {
               return sameRegistryName(k.path, path) || isBelow(k.path, path);
           }) > 0;
}

RegistryParse parseRegistryText(std::string_view data) {
    RegistryParse result;
    std::string converted;
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xFE) {
        converted = fromUtf16le(data.substr(2));
        data = converted;
    } else if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") {
        data.remove_prefix(3);
    }

    RegistryDocument& doc = result.document;
    RegistryTextKey* current = nullptr;
    bool skipping = false; // inside a "[-key]" section: its lines belong to nothing
    bool orphan = false;   // after a damaged key line: its lines are kept with it
    std::size_t lineNo = 0;
    std::size_t pos = 0;

    auto nextLine = [&](std::string_view& line) {
        if (pos >= data.size())
            return false;
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos)
            end = data.size();
        line = data.substr(pos, end - pos);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = end + 1;
        ++lineNo;
        return true;
    };
    auto keep = [&](std::string_view line) {
        if (skipping)
            return;
        std::vector<std::string>& kept = current ? current->kept : doc.kept;
        kept.emplace_back(line);
        // A blank line after a kept line that ends in a backslash (spaces after it count for nothing, as
        // when a value is read), so that it never continues onto the line written after it.
        const std::string_view end = trimSpaces(line);
        if (!end.empty() && end.back() == '\\')
            kept.emplace_back();
    };
    auto damaged = [&](std::string_view line, std::size_t at, const std::string& why) {
        result.warnings.push_back({at, why});
        keep(line);
    };

    std::string_view line;
    while (nextLine(line)) {
        const std::size_t at = lineNo;
        const std::string_view t = trimSpaces(line);
        if (t.empty())
            continue;
        if (t == kHeader || t == kHeaderOld)
            continue;
        if (t.front() == ';') {
            keep(line);
            continue;
        }
        if (t.front() == '[') {
            const std::size_t close = t.rfind(']');
            if (close == std::string_view::npos || close + 1 != t.size()) {
                skipping = false;
                current = nullptr;
                damaged(line, at, "a key line without its closing \"]\"");
                orphan = true;
                continue;
            }
            std::string_view inner = t.substr(1, close - 1);
            const bool remove = !inner.empty() && inner.front() == '-';
            if (remove)
                inner.remove_prefix(1);
            const std::size_t cut = inner.find('\\');
            const std::string root = canonicalRoot(inner.substr(0, cut));
            const std::optional<std::string> rel = cut == std::string_view::npos
                                                       ? std::optional<std::string>("")
                                                       : registryRelativePath(inner.substr(cut + 1));
            if (root.empty() || !rel || (cut != std::string_view::npos && rel->empty())) {
                skipping = false;
                current = nullptr;
                damaged(line, at, "\"" + std::string(inner) + "\" is not a registry key");
                // Its values must not land in the key before it; they are kept with it, unreported.
                orphan = true;
                continue;
            }
            orphan = false;
            const std::string full = joinRegistryPath(root, *rel);
            if (remove) {
                doc.removeKey(full);
                current = nullptr;
                skipping = true;
            } else {
                current = &doc.makeKey(full);
                skipping = false;
            }
            continue;
        }
        if (t.front() != '"' && t.front() != '@') {
            damaged(line, at, "neither a key, a value nor a comment");
            continue;
        }

        // A value line, perhaps continued on the following lines by a trailing backslash (hex data).
        std::string joined(t);
        std::string original(line);
        std::string_view rest = joined;
        std::string name;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            const auto n = takeQuoted(rest);
            if (!n) {
                damaged(line, at, "a value name without its closing quote");
                continue;
            }
            name = *n;
        }
        rest = trimSpaces(rest);
        if (rest.empty() || rest.front() != '=') {
            damaged(line, at, "a value without \"=\"");
            continue;
        }
        rest = trimSpaces(rest.substr(1));
        if (hexType(rest)) {
            const std::size_t offset = static_cast<std::size_t>(rest.data() - joined.data());
            std::string rhs(rest);
            std::string_view more;
            // A continuation line holds hex data alone; anything else is left for the loop to read.
            auto continues = [&] {
                const std::size_t savedPos = pos, savedLine = lineNo;
                if (!nextLine(more))
                    return false;
                const std::string_view m = trimSpaces(more);
                if (!m.empty() && m.find_first_not_of("0123456789abcdefABCDEF, \t\\") == std::string_view::npos)
                    return true;
                pos = savedPos;
                lineNo = savedLine;
                return false;
            };
            while (!rhs.empty() && rhs.back() == '\\' && continues()) {
                rhs.pop_back();
                rhs += trimSpaces(more);
                original += '\n';
                original += more;
            }
            joined = joined.substr(0, offset) + rhs;
            rest = std::string_view(joined).substr(offset);
        }
        if (!current) {
            if (orphan)
                keep(original);
            else if (!skipping)
                damaged(original, at, "a value before the first key");
            continue;
        }

        RegistryValue v;
        v.name = name;
        if (rest == "-") {
            current->removeValue(name);
            continue;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string_view s = rest;
            const auto text = takeQuoted(s);
            if (!text || !trimSpaces(s).empty()) {
                damaged(original, at, "a string value without its closing quote");
                continue;
            }
            v.kind = RegistryValue::Kind::String;
            v.text = text->substr(0, text->find('\0')); // REG_SZ ends at its NUL
        } else if (rest.size() >= 6 && sameRegistryName(rest.substr(0, 6), "dword:")) {
            const std::string_view digits = trimSpaces(rest.substr(6));
            bool good = !digits.empty() && digits.size() <= 8;
            std::uint32_t n = 0;
            for (const char c : digits) {
                const int d = hexDigitValue(c);
                if (d < 0) {
                    good = false;
                    break;
                }
                n = n * 16 + static_cast<std::uint32_t>(d);
            }
            if (!good) {
                damaged(original, at, "a dword value that is not 1 to 8 hexadecimal digits");
                continue;
            }
            v.kind = RegistryValue::Kind::Dword;
            v.dword = n;
        } else if (const auto type = hexType(rest)) {
            const auto bytes = hexData(rest);
            if (!bytes) {
                damaged(original, at, "hex data that is not two-digit bytes separated by commas");
                continue;
            }
            if (*type == 1) { // REG_SZ as bytes: the text up to its NUL
                v.kind = RegistryValue::Kind::String;
                v.text = bytes->substr(0, bytes->find('\0'));
            } else if (*type == 4 && bytes->size() == 4) { // REG_DWORD, little-endian
                v.kind = RegistryValue::Kind::Dword;
                for (int i = 3; i >= 0; --i)
                    v.dword = (v.dword << 8) | static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(i)]);
            } else {
                v.kind = RegistryValue::Kind::Other;
                v.raw = std::string(rest);
            }
        } else {
            damaged(original, at, "a value that is neither a string, a dword nor hex data");
            continue;
        }
        current->setValue(std::move(v));
    }
    return result;
}

std::string writeRegistryText(const RegistryDocument& doc) {
    std::string out;
    out += kHeader;
    out += '\n';
    for (const std::string& l : doc.kept)
        out += l + '\n';
    for (const RegistryTextKey& k : doc.keys) {
        out += "\n[" + k.path + "]\n";
        for (const RegistryValue& v : k.values)
            out += valueLine(v) + '\n';
        for (const std::string& l : k.kept)
            out += l + '\n';
    }
    return out;
}

} // namespace folidex
