#include "app/Settings.h"

#include "app/MainWindow.h"
#include "app/Prompter.h"
#include "app/tasks/StoredValues.h"
#include "app/tasks/WindowTask.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"

#include <QString>
#include <exception>

namespace folidex::app {

void LoadINI(MainWindow& window) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
    if (!key) {
        return;
    }
    StoredValues values = StoredValues::loading(key);
    for (WindowTask* task : window.tasks()) {
        task->storedValues(values);
    }
    window.storedValues(values);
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
    try {
        StoredValues values = StoredValues::saving(key);
        for (WindowTask* task : window.tasks()) {
            task->storedValues(values);
        }
        window.storedValues(values);
    } catch (const std::exception& e) {
        window.prompter().error(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace folidex::app
