#pragma once
// Where the Palm Desktop keys of the current user are read, and its install flags written: the
// program's own registry (the Windows registry, or the settings file elsewhere), or, when that holds no
// Palm Desktop keys, the registry of the Wine prefix Palm Desktop runs in on Linux (WinePrefix.h).
//
// The keys below HKEY_CURRENT_USER, under the base key "Software\U.S. Robotics" when it opens, else
// "Software\Palm Computing": "Pilot Desktop\Preferences" "LastUserName", "Pilot Desktop\Core" "Path"
// and "Pilot Desktop\HotSync Manager" "Install<user number>".
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace folidex {

class PalmDesktopKeys {
public:
    virtual ~PalmDesktopKeys() = default;

    // A base key opens.
    virtual bool found() const = 0;
    // "LastUserName" in the system's ANSI code page, and "Path" as a folder of this system, each read
    // as into a buffer of bufferSize bytes (TooLong when the value and its NUL do not fit).
    virtual RegistryString lastUserName(std::size_t bufferSize) const = 0;
    virtual RegistryString desktopPath(std::size_t bufferSize) const = 0;
    // A user's folder name from the users file (ANSI bytes) as the name of a folder of this system.
    virtual std::string folderName(std::string_view usersFileName) const = 0;
    // Why no file can be queued now, for the user; empty when one can.
    virtual std::string installBlocked() const = 0;

    // Sets "Install<userNumber>" to the DWORD 1, with the keys as they are now. False when no base key
    // opens any more; throws Error with the reason (no file named) when the flag cannot be set:
    // "Pilot Desktop\HotSync Manager" missing (it is never created), the value not written.
    virtual bool setInstallFlag(std::uint16_t userNumber) = 0;

    // Where the keys are, or were looked for, for messages ("/home/u/.config/folidex/registry.reg").
    virtual std::string location() const = 0;
};

// The program's own keys when they hold a base key; else those of the Wine prefix Wine would use
// ($WINEPREFIX, else ~/.wine) when its user.reg holds one; else the program's own (no Palm Desktop,
// with a location naming both places).
std::shared_ptr<PalmDesktopKeys> findPalmDesktopKeys();

} // namespace folidex
