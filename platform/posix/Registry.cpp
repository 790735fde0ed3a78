// The registry off Windows: one per-user file in the registry export text format (see Registry.h).
#include "platform/Registry.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace folidex {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeaderOld = "REGEDIT4";

// ---------------------------------------------------------------------------------------------
// Names

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// True when path lies below parent ("A\B\C" below "A\B").
bool isBelow(std::string_view path, std::string_view parent) {
    return path.size() > parent.size() + 1 && path[parent.size()] == '\\' &&
           sameName(path.substr(0, parent.size()), parent);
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

// A key path below a root as callers give it: a leading and a trailing backslash dropped; nullopt when
// a level is empty or the path holds a line break (it could not be written as one line).
std::optional<std::string> relativePath(std::string_view path) {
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

std::string joinPath(std::string_view base, std::string_view sub) {
    if (sub.empty())
        return std::string(base);
    return std::string(base) + "\\" + std::string(sub);
}

// ---------------------------------------------------------------------------------------------
// The document: the file's keys and values in file order.

struct Value {
    enum class Kind { String, Dword, Other };
    std::string name;
    Kind kind = Kind::String;
    std::string text; // String
    std::uint32_t dword = 0;
    std::string raw; // Other: the text after "=", as the file had it
};

struct Key {
    std::string path; // root name first
    std::vector<Value> values;
    std::vector<std::string> kept; // comments and damaged lines, written back as they were
};

struct Document {
    std::vector<std::string> kept; // lines before the first key
    std::vector<Key> keys;

    Key* find(std::string_view path) {
        for (Key& k : keys)
            if (sameName(k.path, path))
                return &k;
        return nullptr;
    }
    bool exists(std::string_view path) const {
        if (path.find('\\') == std::string_view::npos)
            return true; // a root
        for (const Key& k : keys)
            if (sameName(k.path, path) || isBelow(k.path, path))
                return true;
        return false;
    }
    Key& make(std::string_view path) {
        if (Key* k = find(path))
            return *k;
        keys.push_back(Key{std::string(path), {}, {}});
        return keys.back();
    }
    bool remove(std::string_view path) {
        const std::size_t before = keys.size();
        std::erase_if(keys, [&](const Key& k) { return sameName(k.path, path) || isBelow(k.path, path); });
        return keys.size() != before;
    }
};

Value* findValue(Key& key, std::string_view name) {
    for (Value& v : key.values)
        if (sameName(v.name, name))
            return &v;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reading the file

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

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
        if (list.size() < 2 || hexDigit(list[0]) < 0 || hexDigit(list[1]) < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(hexDigit(list[0]) * 16 + hexDigit(list[1])));
        list = trimSpaces(list.substr(2));
        if (list.empty())
            break;
        if (list.front() != ',')
            return std::nullopt;
        list.remove_prefix(1);
    }
    return bytes;
}

// The hex type of "hex:" (-1 for plain hex, which is REG_BINARY) or "hex(N):"; nullopt when rhs is not hex data.
std::optional<long long> hexType(std::string_view rhs) {
    if (rhs.size() >= 4 && sameName(rhs.substr(0, 4), "hex:"))
        return 3;
    if (rhs.size() < 6 || !sameName(rhs.substr(0, 4), "hex("))
        return std::nullopt;
    const std::size_t close = rhs.find("):");
    if (close == std::string_view::npos || close == 4 || close > 12)
        return std::nullopt;
    long long type = 0; // at most 8 hex digits
    for (std::size_t i = 4; i < close; ++i) {
        const int d = hexDigit(rhs[i]);
        if (d < 0)
            return std::nullopt;
        type = type * 16 + d;
    }
    return type;
}

struct ParseResult {
    Document doc;
    std::vector<std::string> warnings;
};

// Parses the file's text. Never fails: a line it cannot understand is kept and reported.
ParseResult parseRegistryText(std::string_view data, const std::string& file) {
    ParseResult result;
    std::string converted;
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xFE) {
        converted = fromUtf16le(data.substr(2));
        data = converted;
    } else if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") {
        data.remove_prefix(3);
    }

    Document& doc = result.doc;
    Key* current = nullptr;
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
        // A blank line after a kept line that ends in a backslash, so that it never continues onto the
        // line written after it.
        if (!line.empty() && line.back() == '\\')
            kept.emplace_back();
    };
    auto damaged = [&](std::string_view line, std::size_t at, const std::string& why) {
        result.warnings.push_back("registry file \"" + file + "\", line " + std::to_string(at) + ": " + why +
                                  "; the line is skipped");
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
            const std::optional<std::string> rel =
                cut == std::string_view::npos ? std::optional<std::string>("") : relativePath(inner.substr(cut + 1));
            if (root.empty() || !rel || (cut != std::string_view::npos && rel->empty())) {
                skipping = false;
                current = nullptr;
                damaged(line, at, "\"" + std::string(inner) + "\" is not a registry key");
                // Its values must not land in the key before it; they are kept with it, unreported.
                orphan = true;
                continue;
            }
            orphan = false;
            const std::string full = joinPath(root, *rel);
            if (remove) {
                doc.remove(full);
                current = nullptr;
                skipping = true;
            } else {
                current = &doc.make(full);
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

        Value v;
        v.name = name;
        if (rest == "-") {
            std::erase_if(current->values, [&](const Value& old) { return sameName(old.name, name); });
            continue;
        }
        if (!rest.empty() && rest.front() == '"') {
            std::string_view s = rest;
            const auto text = takeQuoted(s);
            if (!text || !trimSpaces(s).empty()) {
                damaged(original, at, "a string value without its closing quote");
                continue;
            }
            v.kind = Value::Kind::String;
            v.text = text->substr(0, text->find('\0')); // REG_SZ ends at its NUL
        } else if (rest.size() >= 6 && sameName(rest.substr(0, 6), "dword:")) {
            const std::string_view digits = trimSpaces(rest.substr(6));
            bool good = !digits.empty() && digits.size() <= 8;
            std::uint32_t n = 0;
            for (const char c : digits) {
                const int d = hexDigit(c);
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
            v.kind = Value::Kind::Dword;
            v.dword = n;
        } else if (const auto type = hexType(rest)) {
            const auto bytes = hexData(rest);
            if (!bytes) {
                damaged(original, at, "hex data that is not two-digit bytes separated by commas");
                continue;
            }
            if (*type == 1) { // REG_SZ as bytes: the text up to its NUL
                v.kind = Value::Kind::String;
                v.text = bytes->substr(0, bytes->find('\0'));
            } else if (*type == 4 && bytes->size() == 4) { // REG_DWORD, little-endian
                v.kind = Value::Kind::Dword;
                for (int i = 3; i >= 0; --i)
                    v.dword = (v.dword << 8) | static_cast<unsigned char>((*bytes)[static_cast<std::size_t>(i)]);
            } else {
                v.kind = Value::Kind::Other;
                v.raw = std::string(rest);
            }
        } else {
            damaged(original, at, "a value that is neither a string, a dword nor hex data");
            continue;
        }
        if (Value* old = findValue(*current, name))
            *old = std::move(v);
        else
            current->values.push_back(std::move(v));
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Writing the file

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

std::string valueLine(const Value& v) {
    std::string line = v.name.empty() ? std::string("@") : quoted(v.name);
    line.push_back('=');
    switch (v.kind) {
    case Value::Kind::String:
        if (v.text.find_first_of("\r\n") != std::string::npos)
            line += "hex(1):" + hexList(v.text + '\0'); // one line per value
        else
            line += quoted(v.text);
        break;
    case Value::Kind::Dword: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        line += buf;
        break;
    }
    case Value::Kind::Other:
        line += v.raw;
        break;
    }
    return line;
}

std::string serialize(const Document& doc) {
    std::string out;
    out += kHeader;
    out += '\n';
    for (const std::string& l : doc.kept)
        out += l + '\n';
    for (const Key& k : doc.keys) {
        out += "\n[" + k.path + "]\n";
        for (const Value& v : k.values)
            out += valueLine(v) + '\n';
        for (const std::string& l : k.kept)
            out += l + '\n';
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The shared copy of the file

std::string defaultRegistryPath() {
    if (const char* p = std::getenv("FOLIDEX_REGISTRY"); p && *p)
        return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
        return AddBackslash(x) + "folidex/registry.reg";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    return AddBackslash(home) + ".config/folidex/registry.reg";
}

// An exclusive lock on "<file>.lock" for one change, so that two processes never interleave their
// reload-change-write.
class FileLock {
public:
    explicit FileLock(const std::string& file) {
        m_fd = ::open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FileLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd = -1;
};

struct Store {
    std::mutex mutex;
    std::string file;
    bool loaded = false;
    std::optional<std::string> text; // the file's bytes as last loaded or written; nullopt: no file
    Document doc;
    Registry::WarningSink sink;
    std::vector<std::string> pending; // warnings to hand to the sink once the mutex is released

    // Points the store at path and reloads the file when its bytes changed (or always, with force).
    // The bytes are compared, not the time stamps, whose steps are coarser than two quick edits.
    void refresh(const std::string& path, bool force = false) {
        if (path != file) {
            file = path;
            loaded = false;
        }
        std::optional<std::string> now;
        if (pathExists(file)) {
            try {
                now = readFile(file);
            } catch (const Error& e) {
                if (loaded && !force)
                    return; // keep what was read last; a write reports the trouble
                pending.push_back(std::string("registry file not read: ") + e.what());
            }
        }
        if (loaded && !force && now == text)
            return;
        Document fresh;
        if (now) {
            ParseResult r = parseRegistryText(*now, file);
            fresh = std::move(r.doc);
            pending.insert(pending.end(), r.warnings.begin(), r.warnings.end());
        }
        doc = std::move(fresh);
        text = std::move(now);
        loaded = true;
    }

    // Writes the document whole.
    void save() {
        createDirectories(directoryPart(file));
        std::string out = serialize(doc);
        // A settings file kept elsewhere behind a link stays a link, and keeps its mode.
        writeOutput(file, out, OutputOptions().followingLinks());
        text = std::move(out);
    }
};

Store& store() {
    static Store s;
    return s;
}

void deliverWarnings() {
    Store& s = store();
    std::vector<std::string> warnings;
    Registry::WarningSink sink;
    {
        std::lock_guard lock(s.mutex);
        warnings.swap(s.pending);
        sink = s.sink;
    }
    for (const std::string& w : warnings) {
        if (sink)
            sink(w);
        else
            std::cerr << "folidex: " << w << '\n';
    }
}

// Runs change on the freshly reloaded document under the file lock and writes the file when change
// returns true. The change's own exceptions and the write's pass to the caller.
template <typename Change> bool changeStore(const std::string& file, Change&& change) {
    Store& s = store();
    bool changed = false;
    {
        std::lock_guard lock(s.mutex);
        try {
            createDirectories(directoryPart(file));
        } catch (const Error&) {
            // the write below reports it with the file's name
        }
        FileLock fileLock(file);
        s.refresh(file, false);
        changed = change(s.doc);
        if (changed) {
            try {
                s.save();
            } catch (...) {
                s.refresh(file, true); // the change did not reach the file: forget it here too
                throw;
            }
        }
    }
    deliverWarnings();
    return changed;
}

const char* kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE"};

} // namespace

const char* registryRootName(RegistryRoot root) {
    return kRootNames[static_cast<int>(root)];
}

struct RegistryKey::Impl {
    std::string file; // the registry file this key lives in
    std::string path; // the key's full path, root first
};

RegistryKey::RegistryKey() = default;
RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
RegistryKey::~RegistryKey() = default;
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;

bool RegistryKey::isOpen() const {
    return m_impl != nullptr;
}
std::string RegistryKey::path() const {
    return m_impl ? m_impl->path : std::string();
}
void RegistryKey::close() {
    m_impl.reset();
}

namespace {

// Opens full (root first) in file, creating it when asked; a closed key when missing or not made.
std::unique_ptr<RegistryKey::Impl> openFull(const std::string& file, const std::string& full, bool create) {
    bool exists = false;
    {
        Store& s = store();
        std::lock_guard lock(s.mutex);
        s.refresh(file);
        exists = s.doc.exists(full);
    }
    deliverWarnings();
    if (!exists) {
        if (!create)
            return nullptr;
        try {
            changeStore(file, [&](Document& doc) {
                if (doc.exists(full))
                    return false;
                doc.make(full);
                return true;
            });
        } catch (const Error& e) {
            {
                std::lock_guard lock(store().mutex);
                store().pending.push_back(std::string("registry key \"") + full + "\" not created: " + e.what());
            }
            deliverWarnings();
            return nullptr;
        }
    }
    return std::make_unique<RegistryKey::Impl>(RegistryKey::Impl{file, full});
}

// Looks up a value of the open key in the shared copy; fn gets the value or nullptr.
template <typename Fn> auto withValue(const RegistryKey::Impl& key, std::string_view name, Fn&& fn) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.file != key.file)
        s.refresh(key.file);
    Key* k = s.doc.find(key.path);
    return fn(k ? findValue(*k, name) : nullptr);
}

} // namespace

RegistryKey RegistryKey::openKey(std::string_view subPath, bool create) const {
    if (!m_impl)
        return {};
    const auto rel = relativePath(subPath);
    if (!rel)
        return {};
    return RegistryKey(openFull(m_impl->file, joinPath(m_impl->path, *rel), create));
}

RegistryString RegistryKey::readString(std::string_view name, std::size_t bufferSize) const {
    if (!m_impl)
        return {};
    return withValue(*m_impl, name, [&](const Value* v) -> RegistryString {
        if (!v)
            return {RegistryStatus::Missing, {}};
        if (v->kind != Value::Kind::String)
            return {RegistryStatus::OtherType, {}};
        if (v->text.size() >= bufferSize)
            return {RegistryStatus::TooLong, {}};
        return {RegistryStatus::Ok, v->text};
    });
}

RegistryDword RegistryKey::readDword(std::string_view name) const {
    if (!m_impl)
        return {};
    return withValue(*m_impl, name, [&](const Value* v) -> RegistryDword {
        if (!v)
            return {RegistryStatus::Missing, 0};
        if (v->kind != Value::Kind::Dword)
            return {RegistryStatus::OtherType, 0};
        return {RegistryStatus::Ok, v->dword};
    });
}

bool RegistryKey::hasValue(std::string_view name) const {
    if (!m_impl)
        return false;
    return withValue(*m_impl, name, [](const Value* v) { return v != nullptr; });
}

namespace {

void writeValue(const RegistryKey::Impl* key, std::string_view name, Value value) {
    const std::string what = "Cannot write the registry value \"" + std::string(name) + "\"";
    if (!key)
        throw Error(what + ": the key is not open");
    if (name.find_first_of("\r\n") != std::string_view::npos)
        throw Error(what + " of " + key->path + ": a value name cannot hold a line break");
    value.name = std::string(name);
    try {
        changeStore(key->file, [&](Document& doc) {
            if (!doc.exists(key->path))
                throw Error(what + " of " + key->path + ": the key has been deleted");
            Key& k = doc.make(key->path);
            if (Value* old = findValue(k, name))
                *old = std::move(value);
            else
                k.values.push_back(std::move(value));
            return true;
        });
    } catch (const Error& e) {
        const std::string text = e.what();
        if (text.rfind(what, 0) == 0)
            throw;
        throw Error(what + " of " + key->path + ": " + text);
    }
}

} // namespace

void RegistryKey::writeString(std::string_view name, std::string_view text) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::string(text.substr(0, text.find('\0'))); // REG_SZ ends at its NUL
    writeValue(m_impl.get(), name, std::move(v));
}

void RegistryKey::writeDword(std::string_view name, std::uint32_t value) {
    Value v;
    v.kind = Value::Kind::Dword;
    v.dword = value;
    writeValue(m_impl.get(), name, std::move(v));
}

bool RegistryKey::deleteValue(std::string_view name) {
    if (!m_impl)
        return false;
    try {
        return changeStore(m_impl->file, [&](Document& doc) {
            Key* k = doc.find(m_impl->path);
            if (!k)
                return false;
            return std::erase_if(k->values, [&](const Value& v) { return sameName(v.name, name); }) > 0;
        });
    } catch (const Error&) {
        return false;
    }
}

bool RegistryKey::deleteKey(std::string_view subPath) {
    if (!m_impl)
        return false;
    const auto rel = relativePath(subPath);
    if (!rel || rel->empty())
        return false;
    const std::string full = joinPath(m_impl->path, *rel);
    try {
        return changeStore(m_impl->file, [&](Document& doc) { return doc.remove(full); });
    } catch (const Error&) {
        return false;
    }
}

RegistryKey Registry::openKey(RegistryRoot root, std::string_view path, bool create) {
    const auto rel = relativePath(path);
    if (!rel)
        return {};
    return RegistryKey(openFull(defaultRegistryPath(), joinPath(registryRootName(root), *rel), create));
}

bool Registry::deleteKey(RegistryRoot root, std::string_view path) {
    RegistryKey rootKey = openKey(root, "");
    return rootKey.deleteKey(path);
}

std::string Registry::location() {
    return defaultRegistryPath();
}

Registry::WarningSink Registry::setWarningSink(WarningSink sink) {
    std::lock_guard lock(store().mutex);
    return std::exchange(store().sink, std::move(sink));
}

} // namespace folidex
