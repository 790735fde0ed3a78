#pragma once
// What an open RegistryKey holds, inside platform/: its full path, root name first. Each system's key
// adds its own handle to it (posix/: the registry file the key lives in; win/: the open HKEY).
#include "platform/Registry.h"

#include <memory>
#include <string>

namespace folidex {

struct RegistryKey::Impl {
    virtual ~Impl() = default;
    std::string path;
};

// A key an open gave: null when it is missing or was not made, and then why it was not made.
struct OpenedKey {
    std::unique_ptr<RegistryKey::Impl> key;
    std::string whyNotMade;
};

} // namespace folidex
