/*
 * Builds the registry changes as ordered lists and touches no registry itself. Parents come before
 * subkeys when registering, and subkeys before parents when unregistering. Both lists must name
 * the same keys, and ntFamily must match between them, or the approval value stays behind.
 */
#include "shellext/Registration.h"

#include "shellext/ContextMenu.h"

namespace folidex::shellext {

namespace {

std::string clsidKey() {
    return "CLSID\\" + std::string(kClsid);
}

} // namespace

std::string inprocServerPath(std::string_view modulePath, std::string_view shortPath) {
    if (modulePath.find(' ') != std::string_view::npos && !shortPath.empty())
        return std::string(shortPath);
    return std::string(modulePath);
}

std::vector<RegistrationEntry> registrationEntries(std::string_view serverPath, bool ntFamily) {
    const std::string clsid(kClsid);
    const std::string handler(kHandlerName);
    const auto root = RegistrationRoot::ClassesRoot;
    // InprocServer32 appears twice because an entry carries one value: first the path, then the
    // threading model.
    std::vector<RegistrationEntry> entries{
        {root, clsidKey(), "", std::string(kDescription)},
        {root, clsidKey() + "\\InprocServer32", "", std::string(serverPath)},
        {root, clsidKey() + "\\InprocServer32", "ThreadingModel", std::string(kThreadingModel)},
    };
    // Three entries per base, so the list holds nine, or ten with the approval value.
    for (const char* base : {"*", "Folder"}) {
        const std::string shellex = std::string(base) + "\\shellex";
        entries.push_back({root, shellex, "", ""});
        entries.push_back({root, shellex + "\\ContextMenuHandlers", "", ""});
        entries.push_back({root, shellex + "\\ContextMenuHandlers\\" + handler, "", clsid});
    }
    // Here the class id is the value's name and the handler name its data, the reverse of the
    // handler keys above.
    if (ntFamily)
        entries.push_back({RegistrationRoot::LocalMachine, std::string(kApprovedKey), clsid, handler});
    return entries;
}

std::vector<UnregistrationStep> unregistrationSteps(bool ntFamily) {
    const std::string handler(kHandlerName);
    std::vector<UnregistrationStep> steps{
        {RegistrationRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\" + handler, false, ""},
        {RegistrationRoot::ClassesRoot, "Folder\\shellex\\ContextMenuHandlers\\" + handler, false, ""},
    };
    // Deletes one value only, since other shell extensions are listed in the same key.
    if (ntFamily)
        steps.push_back({RegistrationRoot::LocalMachine, std::string(kApprovedKey), true, std::string(kClsid)});
    // The subkey goes first: on the NT family RegDeleteKey refuses a key that still has subkeys.
    steps.push_back({RegistrationRoot::ClassesRoot, clsidKey() + "\\InprocServer32", false, ""});
    steps.push_back({RegistrationRoot::ClassesRoot, clsidKey(), false, ""});
    return steps;
}

} // namespace folidex::shellext
