#pragma once
// The registry entries of the context-menu handler's COM server, in the order DllRegisterServer
// writes them and DllUnregisterServer removes them. Plain data, so the order and the values are
// tested without a registry; the Windows server carries them out with the registry API.
// Only the standard library is used here, so the Windows cross build compiles this file as it is.
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

enum class RegistrationRoot { ClassesRoot, LocalMachine };

// One key opened or created, and one string value written in it ("" names the default value).
struct RegistrationEntry {
    RegistrationRoot root;
    std::string key;
    std::string valueName;
    std::string data;
};

// One deletion: a key (with valueName empty and deleteValue false) or a value in a key.
struct UnregistrationStep {
    RegistrationRoot root;
    std::string key;
    bool deleteValue;
    std::string valueName;
};

// The error DllRegisterServer reports when a key or value cannot be created or written.
inline constexpr std::string_view kRegistryEntryError = "Error creating system registry entry";

inline constexpr std::string_view kApprovedKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// The path written as InprocServer32's default value: the module's path, or its short 8.3 form when
// the path holds a space (and a short form is known; some volumes have none).
std::string inprocServerPath(std::string_view modulePath, std::string_view shortPath);

// After the type library: the CLSID key and its InprocServer32 subkey, the six shell keys for every
// file ("*") and every folder, and on the NT family the approval value.
std::vector<RegistrationEntry> registrationEntries(std::string_view serverPath, bool ntFamily);

// After the type library: the two handler keys, on the NT family the approval value, then
// InprocServer32 and the CLSID key. The "shellex" and "ContextMenuHandlers" keys stay.
std::vector<UnregistrationStep> unregistrationSteps(bool ntFamily);

} // namespace folidex::shellext
