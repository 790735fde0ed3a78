#include "app/Settings.h"

#include "app/AnsiText.h"
#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/WindowSettings.h"
#include "core/Error.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"

#include <QDir>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace folidex::app {

namespace {

// A number: nothing when it is missing or of another type, the stored bits as a signed number else
// (the up-downs take what was stored as it is; any value outside a group's choices picks "None").
std::optional<int> readNumber(const RegistryKey& key, const char* name) {
    const RegistryDword read = key.readDword(name);
    if (!read.ok()) {
        return std::nullopt;
    }
    return static_cast<int>(static_cast<std::int32_t>(read.value));
}

// A choice whose missing value counts as a default; another type leaves the group as it is.
std::optional<int> readChoice(const RegistryKey& key, const char* name, int whenMissing) {
    const RegistryDword read = key.readDword(name);
    if (read.status == RegistryStatus::Missing) {
        return whenMissing;
    }
    return readNumber(key, name);
}

std::optional<bool> readFlag(const RegistryKey& key, const char* name) {
    const RegistryDword read = key.readDword(name);
    if (!read.ok()) {
        return std::nullopt;
    }
    return read.value != 0;
}

// A missing text empties its edit; one of another type leaves the edit as it is.
std::optional<QString> readText(const RegistryKey& key, const char* name) {
    const RegistryString read = key.readString(name);
    if (read.ok()) {
        return fromNativePath(read.text);
    }
    if (read.status == RegistryStatus::Missing) {
        return QString();
    }
    return std::nullopt;
}

class Saver {
public:
    explicit Saver(RegistryKey& key) : m_key(key) {}

    void number(const char* name, const std::optional<int>& value) {
        if (value) {
            m_key.writeDword(name, static_cast<std::uint32_t>(*value));
        }
    }
    void flag(const char* name, const std::optional<bool>& on) {
        if (on) {
            m_key.writeDword(name, *on ? 1 : 0);
        }
    }
    void text(const char* name, const std::optional<QString>& text) {
        if (text) {
            m_key.writeString(name, toNativePath(*text));
        }
    }

private:
    RegistryKey& m_key;
};

} // namespace

QString directoryOf(const QString& path) {
    // A colon ends a drive only where a backslash separates directories.
    const QString separators = QDir::separator() == QLatin1Char('\\') ? QStringLiteral("\\/:") : QStringLiteral("/");
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (separators.contains(path.at(i))) {
            return path.left(i + 1);
        }
    }
    return QString();
}

void LoadINI(MainWindow& window) {
    const RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        return;
    }
    WindowSettings s;
    s.Doc_O1 = readNumber(key, "Doc_O1");
    s.Doc_O2 = readNumber(key, "Doc_O2");
    s.Doc_O3 = readChoice(key, "Doc_O3", 0);
    s.Doc_O31 = readNumber(key, "Doc_O31");
    s.Doc_O32 = readNumber(key, "Doc_O32");
    s.Doc_O4 = readNumber(key, "Doc_O4");
    s.Doc_O5 = readNumber(key, "Doc_O5");
    s.Doc_CO1 = readFlag(key, "Doc_CO1");
    s.Doc_CO2 = readFlag(key, "Doc_CO2");
    s.Doc_CO3 = readFlag(key, "Doc_CO3");
    s.Doc_CO4 = readFlag(key, "Doc_CO4");
    s.Doc_CO5 = readFlag(key, "Doc_CO5");
    s.Doc_CO6 = readFlag(key, "Doc_CO6");
    s.Doc_CO7 = readFlag(key, "Doc_CO7");
    s.Doc_CO8 = readFlag(key, "Doc_CO8");
    s.Doc_L = readChoice(key, "Doc_L", 1);
    s.Doc_LF = readText(key, "Doc_LF");
    s.File_T5 = readText(key, "File_T5");
    if (const std::optional<QString> t7 = readText(key, "File_T7")) {
        s.File_T7 = directoryOf(*t7);
    }
    s.File_T9 = readText(key, "File_T9");
    s.File_T10 = readFlag(key, "File_T10");
    s.File_L1 = readChoice(key, "File_L1", 1);
    s.File_C1 = readFlag(key, "File_C1");
    s.File_C2 = readFlag(key, "File_C2");
    s.File_C3 = readFlag(key, "File_C3");
    applySettings(window, s);
}

void SaveINI(MainWindow& window) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        window.prompter().error(
            QStringLiteral("Cannot save the settings: the registry key HKEY_CURRENT_USER\\%1 "
                           "cannot be opened (%2)%3. Doc_O1 and the values after it are not saved.")
                .arg(QLatin1StringView(kSettingsKey.data(), kSettingsKey.size()),
                     QString::fromLocal8Bit(Registry::location().c_str()),
                     key.whyClosed().empty() ? QString() : ": " + QString::fromLocal8Bit(key.whyClosed().c_str())));
        return;
    }
    const WindowSettings s = readSettings(window);
    try {
        Saver save(key);
        save.number("Doc_O1", s.Doc_O1);
        save.number("Doc_O2", s.Doc_O2);
        save.number("Doc_O3", s.Doc_O3);
        save.number("Doc_O31", s.Doc_O31);
        save.number("Doc_O32", s.Doc_O32);
        save.number("Doc_O4", s.Doc_O4);
        save.number("Doc_O5", s.Doc_O5);
        save.flag("Doc_CO1", s.Doc_CO1);
        save.flag("Doc_CO2", s.Doc_CO2);
        save.flag("Doc_CO3", s.Doc_CO3);
        save.flag("Doc_CO4", s.Doc_CO4);
        save.flag("Doc_CO5", s.Doc_CO5);
        save.flag("Doc_CO6", s.Doc_CO6);
        save.flag("Doc_CO7", s.Doc_CO7);
        save.flag("Doc_CO8", s.Doc_CO8);
        save.number("Doc_L", s.Doc_L);
        save.text("Doc_LF", s.Doc_LF);
        save.text("File_T5", s.File_T5);
        save.text("File_T7", s.File_T7);
        save.text("File_T9", s.File_T9);
        save.flag("File_T10", s.File_T10);
        save.number("File_L1", s.File_L1);
        save.flag("File_C1", s.File_C1);
        save.flag("File_C2", s.File_C2);
        save.flag("File_C3", s.File_C3);
    } catch (const std::exception& e) {
        window.prompter().error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace folidex::app
