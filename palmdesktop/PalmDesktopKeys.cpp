/*
 * Serves Palm Desktop's registry keys from one of two sources behind a single interface. One opens
 * the program's own registry again on every call; the other parses a Wine prefix's user registry
 * file once for reading and loads it again before writing. findPalmDesktopKeys() picks the source,
 * after which callers need not know which they hold. Both sources look for the base key in the
 * same order, and their install flag calls return false when it has gone but throw when only the
 * HotSync key is missing.
 */
#include "palmdesktop/PalmDesktopKeys.h"

#include "core/Error.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/WinePrefix.h"
#include "platform/WineRegistry.h"

namespace folidex {

namespace {

constexpr const char* kBaseKeys[] = {"Software\\U.S. Robotics", "Software\\Palm Computing"};

class SettingsKeys : public PalmDesktopKeys {
public:
    // alsoLookedIn is appended to location() as it stands, so it must bring its own leading " or
    // ".
    explicit SettingsKeys(std::string alsoLookedIn = {}) : m_alsoLookedIn(std::move(alsoLookedIn)) {}

    static RegistryKey openBase() {
        for (const char* path : kBaseKeys)
            if (RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, path))
                return key;
        return {};
    }

    bool found() const override { return static_cast<bool>(openBase()); }
    RegistryString lastUserName(std::size_t bufferSize) const override {
        return openBase().openKey("Pilot Desktop\\Preferences").readString("LastUserName", bufferSize);
    }
    RegistryString desktopPath(std::size_t bufferSize) const override {
        return openBase().openKey("Pilot Desktop\\Core").readString("Path", bufferSize);
    }
    std::string folderName(std::string_view usersFileName) const override { return std::string(usersFileName); }
    std::string installBlocked() const override { return {}; }
    bool setInstallFlag(std::uint16_t userNumber) override {
        // Opened afresh, so a base key removed since the last read gives false here instead of an
        // error about the HotSync key below it.
        RegistryKey base = openBase();
        if (!base)
            return false;
        RegistryKey hotSync = base.openKey("Pilot Desktop\\HotSync Manager");
        if (!hotSync)
            throw Error("the registry key " + base.path() + "\\Pilot Desktop\\HotSync Manager is missing");
        hotSync.writeDword("Install" + std::to_string(userNumber), 1);
        return true;
    }
    std::string location() const override { return Registry::location() + m_alsoLookedIn; }

private:
    std::string m_alsoLookedIn;
};

class WineKeys : public PalmDesktopKeys {
public:
    // m_prefix is declared before m_registry and so is initialised first; load() must be given the
    // member, because the parameter has already been moved from.
    explicit WineKeys(WinePrefix prefix) : m_prefix(std::move(prefix)), m_registry(load(m_prefix)) {}

    static WineRegistry load(const WinePrefix& prefix) {
        try {
            return WineRegistry(readFile(prefix.userRegistry()));
        } catch (const Error&) {
            // An unreadable file counts as a registry without keys: found() is then false, and
            // setInstallFlag() reports a missing base key.
            return WineRegistry({});
        }
    }

    static std::string baseKey(const WineRegistry& registry) {
        for (const char* path : kBaseKeys)
            if (registry.hasKey(path))
                return path;
        return {};
    }

    bool found() const override { return !baseKey(m_registry).empty(); }

    RegistryString lastUserName(std::size_t bufferSize) const override {
        return read("Pilot Desktop\\Preferences", "LastUserName", bufferSize, false);
    }
    RegistryString desktopPath(std::size_t bufferSize) const override {
        return read("Pilot Desktop\\Core", "Path", bufferSize, true);
    }
    // Wine keeps Windows' Unicode file names as UTF-8 names on disk.
    std::string folderName(std::string_view usersFileName) const override {
        return fromCodePage(usersFileName, deviceCodePage());
    }

    std::string installBlocked() const override {
        if (!m_prefix.wineRunning())
            return {};
        return "Wine is running on the prefix " + m_prefix.folder() +
               ", and would write its registry back over the install flag. Close its programs (or run "
               "\"wineserver -k\") and install again.";
    }

    bool setInstallFlag(std::uint16_t userNumber) override {
        // The file as it is now, and written only while no wineserver holds it in memory.
        if (const std::string blocked = installBlocked(); !blocked.empty())
            throw Error(blocked);
        const std::string path = m_prefix.userRegistry();
        // The whole file is written back, so starting from m_registry would undo whatever was
        // saved to it since construction.
        const WineRegistry now = load(m_prefix);
        const std::string base = baseKey(now);
        if (base.empty())
            return false;
        const std::string hotSync = base + "\\Pilot Desktop\\HotSync Manager";
        const auto text = now.withDword(hotSync, "Install" + std::to_string(userNumber), 1);
        if (!text)
            throw Error("the key HKEY_CURRENT_USER\\" + hotSync + " is missing from " + path);
        writeFileAtomic(path, *text); // keeps the file's mode
        return true;
    }

    std::string location() const override { return "the Wine prefix " + m_prefix.folder(); }

private:
    RegistryString read(std::string_view key, std::string_view name, std::size_t bufferSize, bool path) const {
        const std::string base = baseKey(m_registry);
        const std::optional<std::string> text = m_registry.readString(base + "\\" + std::string(key), name);
        // With no base key the lookup above ran on a path starting with a backslash; testing base
        // here discards whatever it gave.
        if (base.empty() || !text)
            return {RegistryStatus::Missing, {}};
        // What Palm Desktop's own query of a fixed buffer would see: the value in the ANSI code page.
        const std::string ansi = toCodePage(*text, deviceCodePage());
        // The NUL needs a byte too: with a bufferSize of 32, 31 bytes fit and 32 are TooLong.
        if (ansi.size() >= bufferSize)
            return {RegistryStatus::TooLong, {}};
        if (!path)
            return {RegistryStatus::Ok, ansi};
        // Translated from the unconverted text, so characters the code page lacks are not lost.
        // The size check above covered the Windows path only; the local one may be longer than
        // bufferSize.
        std::string local = m_prefix.unixPath(*text);
        // A path that the prefix cannot translate is reported like an absent value.
        if (local.empty())
            return {RegistryStatus::Missing, {}};
        return {RegistryStatus::Ok, std::move(local)};
    }

    WinePrefix m_prefix;
    WineRegistry m_registry;
};

} // namespace

std::shared_ptr<PalmDesktopKeys> findPalmDesktopKeys() {
    // The program's own registry wins as soon as a base key opens, even if the values below it are
    // missing.
    if (SettingsKeys::openBase())
        return std::make_shared<SettingsKeys>();
    WinePrefix prefix = WinePrefix::fromEnvironment();
    if (prefix.userRegistry().empty())
        return std::make_shared<SettingsKeys>();
    auto wine = std::make_shared<WineKeys>(std::move(prefix));
    if (wine->found())
        return wine;
    // Neither place has a base key; the location then reads as the program's registry, " or ", and
    // the Wine prefix.
    return std::make_shared<SettingsKeys>(" or " + wine->location());
}

} // namespace folidex
