#pragma once
// The registry as the program uses it: keys under three roots, REG_SZ and REG_DWORD values.
//
// On Windows this is the real registry (the ANSI functions, so texts stay in the system code page).
// Elsewhere it is one per-user text file in the registry export format:
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_CURRENT_USER\Software\Orvanta\Folidex]
//     "Path"="/opt/folidex/"
//     "Doc_O1"=dword:00000002
//     @="the key's default value"
//
// kept at $FOLIDEX_REGISTRY when that is set, else $XDG_CONFIG_HOME/folidex/registry.reg, else
// ~/.config/folidex/registry.reg. Strings escape "\" as "\\" and a double quote as "\""; a lone
// backslash before any other character is read as itself, so a hand-typed "C:\Palm" still reads as
// written. A string holding a line break is written as hex(1): bytes. Values of other types (hex:,
// hex(2):, hex(7):, ...) are kept as they are and read as "other type". Key and value names compare
// without regard to ASCII letter case, as on Windows. A key exists when it has a section of its own
// or when a key below it does.
//
// A user may edit the file by hand. A line that cannot be understood is reported to the warning sink
// and skipped; the rest of the file still loads, and the line is written back unchanged the next time
// the file is written, so a typo is never silently lost.
//
// Sharing between users of the file, in this process and in others: all keys of a process share one
// loaded copy of the file. Opening a key reloads the file when it changed on disk; a key reads from the
// copy as it was loaded then, plus every change made in this process since. Every change (a value
// written or deleted, a key created or deleted) takes an exclusive lock on "<file>.lock", reloads the
// file, applies the change and writes the file whole through a temporary file renamed into place, so
// two processes never lose each other's changes and a crash never leaves half a file.
//
// Thread safety: the shared copy is guarded by a mutex; a RegistryKey object itself is not shared
// between threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace folidex {

enum class RegistryRoot {
    CurrentUser,  // HKEY_CURRENT_USER
    ClassesRoot,  // HKEY_CLASSES_ROOT
    LocalMachine, // HKEY_LOCAL_MACHINE
};

// "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE".
const char* registryRootName(RegistryRoot root);

enum class RegistryStatus {
    Ok,
    Missing,   // no value of that name (or the key is not open)
    OtherType, // a value of that name exists with another type
    TooLong,   // a string value that does not fit the caller's buffer, its terminating NUL included
};

struct RegistryString {
    RegistryStatus status = RegistryStatus::Missing;
    std::string text; // empty unless status is Ok
    bool ok() const { return status == RegistryStatus::Ok; }
};

struct RegistryDword {
    RegistryStatus status = RegistryStatus::Missing;
    std::uint32_t value = 0; // 0 unless status is Ok
    bool ok() const { return status == RegistryStatus::Ok; }
};

// No limit on the length of a string read.
constexpr std::size_t kRegistryNoLimit = std::numeric_limits<std::size_t>::max();

// An open key, or a closed one (what a failed open gives). Closed on destruction; movable, not
// copyable. Every operation on a closed key fails quietly: reads answer Missing, deletes false, writes
// throw (saying why the key could not be made, when that is why it is closed).
class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    bool isOpen() const;
    explicit operator bool() const { return isOpen(); }
    // The full path, root name first ("HKEY_CURRENT_USER\Software\Orvanta\Folidex"); empty when closed.
    std::string path() const;
    // Why an open with create gave this closed key: the error that stopped it (off Windows naming the
    // registry file). Empty for an open key and for one that was only missing.
    std::string whyClosed() const { return m_whyClosed; }

    // A key below this one ("Pilot Desktop\Core"); a leading backslash is ignored. With create, the key
    // and any missing keys between are created. A closed key when it is missing or cannot be made.
    RegistryKey openKey(std::string_view subPath, bool create = false) const;

    // A REG_SZ value ("" names the key's default value). bufferSize models a fixed caller buffer of
    // that many bytes: a string of bufferSize bytes or more (no room for its NUL) gives TooLong and no
    // text, as the query of a fixed buffer fails then.
    RegistryString readString(std::string_view name, std::size_t bufferSize = kRegistryNoLimit) const;
    // A REG_DWORD value.
    RegistryDword readDword(std::string_view name) const;
    bool hasValue(std::string_view name) const;

    // Write a value, replacing one of that name whatever its type. Throw folidex::Error naming the
    // value and the key (and, off Windows, the registry file) when it cannot be written.
    void writeString(std::string_view name, std::string_view text);
    void writeDword(std::string_view name, std::uint32_t value);

    // False when there was nothing to delete or it could not be deleted. Never throw.
    bool deleteValue(std::string_view name);
    // Deletes the key below this one with everything under it.
    bool deleteKey(std::string_view subPath);

    void close();

    struct Impl;

private:
    explicit RegistryKey(std::unique_ptr<Impl> impl, std::string whyClosed = {});
    friend class Registry;
    std::unique_ptr<Impl> m_impl;
    std::string m_whyClosed;
};

class Registry {
public:
    // Opens (with create: creates when missing) the key at path under root; a leading backslash is
    // ignored ("\Software\Orvanta\Folidex" and "Software\Orvanta\Folidex" are the same key). A closed
    // key when it is missing or cannot be made.
    static RegistryKey openKey(RegistryRoot root, std::string_view path, bool create = false);
    // Deletes the key at path with everything under it. False when it is missing or cannot be deleted.
    static bool deleteKey(RegistryRoot root, std::string_view path);

    // Where the values live: the registry file's path, or "the Windows registry".
    static std::string location();

    // Receives one line of text per damaged line of the registry file (off Windows). The default sink
    // writes it to stderr; an empty function restores the default. Returns the previous sink.
    using WarningSink = std::function<void(const std::string&)>;
    static WarningSink setWarningSink(WarningSink sink);
};

} // namespace folidex
