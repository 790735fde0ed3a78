#pragma once
// The registry export text format, bytes in and bytes out, with no file access: the file-backed
// registry reads and writes its file through these, and they run the same on every system.
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CURRENT_USER\Software\Orvanta\Folidex]
//     "Path"="/opt/folidex/"
//     "Doc_O1"=dword:00000002
//     @="the key's default value"
//
// Reading (parseRegistryText) never fails and never reads outside its input, whatever the bytes:
// - A UTF-16LE text with its byte-order mark (as the Windows registry editor saves) is read as UTF-8;
//   a UTF-8 byte-order mark is dropped. "REGEDIT4" is accepted as the first line too.
// - Strings escape "\" as "\\" and a double quote as "\""; a lone backslash before any other character
//   is itself, so a hand-typed "C:\Palm" reads as written. A string ends at its first NUL.
// - "dword:" takes 1 to 8 hexadecimal digits. "hex(1):" data is a string (up to its NUL), "hex(4):"
//   data of four bytes a dword (little-endian); any other hex data (continued over lines ending in a
//   backslash) is kept as the text after "=" and is of another type.
// - Root names may be abbreviated (HKCU, HKCR, HKLM, HKU, HKCC) and are stored in full. Key and value
//   names compare without regard to ASCII letter case; a key or value given twice is one, the later
//   value winning. "[-key]" deletes a key given before it with everything below, and its section's
//   lines are dropped; "name"=- deletes a value.
// - A line that cannot be understood gives a warning and is kept, in the section it stands in (before
//   the first key when it follows a damaged key line, together with that key line's values), so that
//   writing the document out again loses nothing a user typed.
//
// Writing (writeRegistryText) gives the header line, the kept lines before the first key, then each
// key with its values and its kept lines, lines ending in "\n". A string holding a line break is
// written as hex(1): bytes, so each value stays on one line. What is written reads back as the same
// document.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

struct RegistryValue {
    enum class Kind { String, Dword, Other };
    std::string name; // "" is the key's default value, written "@"
    Kind kind = Kind::String;
    std::string text;        // String: without NUL
    std::uint32_t dword = 0; // Dword
    std::string raw;         // Other: the data after "=" as the file had it, on one line

    bool operator==(const RegistryValue&) const = default;
};

struct RegistryTextKey {
    std::string path; // the root's full name first: "HKEY_CURRENT_USER\Software\Orvanta\Folidex"
    std::vector<RegistryValue> values;
    std::vector<std::string> kept; // comments and damaged lines, written after the values

    RegistryValue* findValue(std::string_view name);
    const RegistryValue* findValue(std::string_view name) const;
    // Replaces the value of that name (whatever its type) or adds it at the end.
    void setValue(RegistryValue value);
    // False when there was no value of that name.
    bool removeValue(std::string_view name);

    bool operator==(const RegistryTextKey&) const = default;
};

struct RegistryDocument {
    std::vector<std::string> kept; // comments and damaged lines before the first key
    std::vector<RegistryTextKey> keys;

    RegistryTextKey* findKey(std::string_view path);
    const RegistryTextKey* findKey(std::string_view path) const;
    // True for a root, a key of its own, or a key that only keys below it imply.
    bool keyExists(std::string_view path) const;
    // The key of that path, added at the end when it has no section yet.
    RegistryTextKey& makeKey(std::string_view path);
    // Removes the key and every key below it; false when there was none.
    bool removeKey(std::string_view path);

    bool operator==(const RegistryDocument&) const = default;
};

struct RegistryTextWarning {
    std::size_t line = 0; // from 1
    std::string reason;   // "a dword value that is not 1 to 8 hexadecimal digits"
};

struct RegistryParse {
    RegistryDocument document;
    std::vector<RegistryTextWarning> warnings;
};

RegistryParse parseRegistryText(std::string_view bytes);
std::string writeRegistryText(const RegistryDocument& document);

// Key and value names as the registry compares them: ASCII letters without regard to case.
bool sameRegistryName(std::string_view a, std::string_view b);
// A key path below a root as callers give it, a leading and a trailing backslash dropped; nullopt when
// a level is empty or the path holds a line break, as it could not be written on its key line.
std::optional<std::string> registryRelativePath(std::string_view path);
// base "\" sub, or base alone when sub is empty.
std::string joinRegistryPath(std::string_view base, std::string_view sub);

} // namespace folidex
