#include "shellext/ProgramSetting.h"

#include "platform/Registry.h"
#include "platform/SettingsKey.h"
#include "shellext/ContextMenu.h"

namespace folidex::shellext {

std::string readProgramFolderSetting() {
    // Opened for reading only: the handler never creates the key.
    const RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey);
    const RegistryString path = key.readString(kPathValue);
    return path.ok() ? path.text : std::string();
}

} // namespace folidex::shellext
