/*
 * Checks the registry writes that register the shell extension, and the steps that undo them, as
 * plain lists without touching a registry. The show overloads turn an entry or a step into one
 * line of text, so that a whole list is compared at once, order included, and a mismatch prints
 * readably. The bool argument tells whether the system has an approval list and accounts for one
 * line in either list.
 */
#include "shellext/Registration.h"

#include <gtest/gtest.h>

using namespace folidex::shellext;

namespace {

// Empty brackets stand for the key's default value.
std::string show(const RegistrationEntry& e) {
    return std::string(e.root == RegistrationRoot::ClassesRoot ? "HKCR\\" : "HKLM\\") + e.key + " [" + e.valueName +
           "]=" + e.data;
}

// The two endings keep the deletion of a single value apart from that of a whole key, so a mix-up
// fails the comparison.
std::string show(const UnregistrationStep& s) {
    return std::string(s.root == RegistrationRoot::ClassesRoot ? "HKCR\\" : "HKLM\\") + s.key +
           (s.deleteValue ? " value " + s.valueName : std::string(" key"));
}

} // namespace

TEST(Registration, EntriesInTheirOrder) {
    std::vector<std::string> got;
    for (const auto& e : registrationEntries("C:\\Tools\\Folidex.dll", true))
        got.push_back(show(e));
    // Parents come before their subkeys, and the class before the handlers and the approval that
    // refer to it by its id.
    const std::vector<std::string> expected{
        "HKCR\\CLSID\\{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3} []=Context Menu Shell Extension",
        "HKCR\\CLSID\\{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}\\InprocServer32 []=C:\\Tools\\Folidex.dll",
        "HKCR\\CLSID\\{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}\\InprocServer32 [ThreadingModel]=Apartment",
        "HKCR\\*\\shellex []=",
        "HKCR\\*\\shellex\\ContextMenuHandlers []=",
        "HKCR\\*\\shellex\\ContextMenuHandlers\\Folidex []={08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}",
        "HKCR\\Folder\\shellex []=",
        "HKCR\\Folder\\shellex\\ContextMenuHandlers []=",
        "HKCR\\Folder\\shellex\\ContextMenuHandlers\\Folidex []={08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}",
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved "
        "[{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}]=Folidex",
    };
    EXPECT_EQ(got, expected);
    // Windows 95/98/Me have no approval list.
    EXPECT_EQ(registrationEntries("x", false).size(), expected.size() - 1);
}

TEST(Registration, ServerPathShortOnlyWhenItHoldsASpace) {
    EXPECT_EQ(inprocServerPath("C:\\Program Files\\Folidex\\Folidex.dll", "C:\\PROGRA~1\\Folidex\\Folidex.dll"),
              "C:\\PROGRA~1\\Folidex\\Folidex.dll");
    // The short path is available here, but without a space the long one is kept, with its
    // spelling unchanged.
    EXPECT_EQ(inprocServerPath("C:\\Tools\\Folidex.dll", "C:\\TOOLS\\FOLIDEX.DLL"), "C:\\Tools\\Folidex.dll");
    // No short name on this volume: the long path, which the shell reads fine unquoted.
    EXPECT_EQ(inprocServerPath("C:\\Program Files\\F\\Folidex.dll", ""), "C:\\Program Files\\F\\Folidex.dll");
}

TEST(Registration, UnregistrationRemovesHandlerApprovalThenClass) {
    std::vector<std::string> got;
    for (const auto& s : unregistrationSteps(true))
        got.push_back(show(s));
    // InprocServer32 goes before its parent, since the plain Windows call for deleting a key
    // refuses one that has subkeys. Of the approval list only the one value is removed, because
    // other extensions share that key; the shellex and ContextMenuHandlers keys stay for the same
    // reason.
    const std::vector<std::string> expected{
        "HKCR\\*\\shellex\\ContextMenuHandlers\\Folidex key",
        "HKCR\\Folder\\shellex\\ContextMenuHandlers\\Folidex key",
        "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved value "
        "{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}",
        "HKCR\\CLSID\\{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}\\InprocServer32 key",
        "HKCR\\CLSID\\{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3} key",
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(unregistrationSteps(false).size(), expected.size() - 1);
}
