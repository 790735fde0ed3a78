#pragma once
// A registry file of a Wine prefix (user.reg, the keys of HKEY_CURRENT_USER), in Wine's own text
// format:
//
//     WINE REGISTRY Version 2
//     ;; All keys relative to \\User\\S-1-5-21-0-0-0-1000
//
//     #arch=win32
//
//     [Software\\U.S. Robotics\\Pilot Desktop\\Core] 1700000000
//     #time=1da0b1c2d3e4f50
//     "Path"="C:\\Program Files\\Palm"
//     "Install3"=dword:00000001
//     "Blob"=hex:01,02,03
//
// A key line holds the key's path (levels joined by an escaped backslash) and its time; "#" lines
// carry metadata and ";" lines comments; a value line is a quoted name (or @ for the default value),
// "=" and the data: a quoted string (str(2): and str(7): for the expanding and multiple kinds), dword:
// and eight hex digits, or hex: / hex(N): bytes, a long run continued on the next line after a
// backslash at the line's end. Texts
// use C escapes; Wine writes every UTF-16 unit above 0x7F as \x and hex digits. Key and value names
// compare without regard to ASCII letter case.
//
// Reading never fails on bad bytes: a line that cannot be understood is passed over. Writing changes
// only the line of the value written (or adds one to its key), so every other byte of the file stays.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

class WineRegistry {
public:
    explicit WineRegistry(std::string text);

    // Whether the text starts like a registry file of Wine.
    bool isWineRegistry() const { return m_isWine; }
    // Whether the key exists: it has a section, or a key below it has one. The path's levels are
    // joined by single backslashes ("Software\Palm Computing").
    bool hasKey(std::string_view key) const;
    // A string value (plain or expanding), as UTF-8; nullopt when missing or of another kind.
    std::optional<std::string> readString(std::string_view key, std::string_view name) const;
    std::optional<std::uint32_t> readDword(std::string_view key, std::string_view name) const;

    // The whole text with the DWORD value set as Wine writes it: its line replaced, or added at the end
    // of its key's section; nullopt when the key has no section.
    std::optional<std::string> withDword(std::string_view key, std::string_view name, std::uint32_t value) const;

    const std::string& text() const { return m_text; }

private:
    struct Value {
        std::string name;
        std::string data;      // the raw data after "=", continuation lines joined
        std::size_t begin = 0; // the value's first byte in the text
        std::size_t end = 0;   // after its last line's end
    };
    struct Key {
        std::string path; // unescaped, levels joined by "\"
        std::vector<Value> values;
        std::size_t valuesEnd = 0;  // where a new value line goes: after the section's last value or header
        bool lastValueOpen = false; // the text ends inside its last value (a line that goes on in the next)
    };
    const Key* findKey(std::string_view path) const;
    const Value* findValue(std::string_view key, std::string_view name) const;

    std::string m_text;
    bool m_isWine = false;
    std::vector<Key> m_keys;
};

} // namespace folidex
