#pragma once
// The desktop's entries for Folidex: the application entry (the menu, and "Open with" for Palm
// databases) and the two context-menu commands in the form each file manager reads. Every entry
// calls folidex-shellext by its absolute path with a verb digit and the selection.
//
// The package installs one set below share/ for everyone (systemDesktopFiles); the first-run setup
// writes the same entries for one user where the system has none (Setup.h). Where each file manager
// looks for them:
//
//   application entry  applications/folidex.desktop                      (verb 2: open by kind)
//   Dolphin            kio/servicemenus/folidex-shellext.desktop
//   Nautilus           nautilus-python/extensions/folidex-shellext.py    (needs nautilus-python);
//                      for one user: nautilus/scripts/<menu text>
//   Nemo               nemo/actions/folidex-ebook.nemo_action, folidex-pdb.nemo_action
//   Caja, PCManFM,     file-manager/actions/folidex-ebook.desktop, folidex-pdb.desktop
//   PCManFM-Qt         (Caja reads them through caja-actions; without it, for one user:
//                      $XDG_CONFIG_HOME/caja/scripts/<menu text>)
//   Thunar             Thunar/sendto/folidex-ebook.desktop, folidex-pdb.desktop ("Send To");
//                      for one user: custom actions in $XDG_CONFIG_HOME/Thunar/uca.xml
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

inline constexpr std::string_view kShellextFileName = "folidex-shellext";
inline constexpr std::string_view kApplicationEntry = "applications/folidex.desktop";
inline constexpr std::string_view kServiceMenu = "kio/servicemenus/folidex-shellext.desktop";
inline constexpr std::string_view kNautilusExtension = "nautilus-python/extensions/folidex-shellext.py";

// The short name of a context-menu command in file names: "ebook", "pdb".
std::string commandId(std::size_t offset);
// The menu text as the file managers show it: without the access-key "&".
std::string withoutAccessKey(std::string_view menuText);
std::string menuName(std::size_t offset);

// Below share/: one Nemo action, one file-manager action and one Thunar "Send To" entry per command.
std::string nemoActionFile(std::size_t offset);
std::string fileManagerActionFile(std::size_t offset);
std::string thunarSendToFile(std::size_t offset);

// The contents. program is folidex-shellext's absolute path; folidex is the window program's.
std::string applicationEntry(std::string_view program, std::string_view folidex);
std::string dolphinServiceMenu(std::string_view program);
std::string nautilusExtension(std::string_view program);
std::string selectionScript(std::string_view program, std::size_t offset); // Nautilus and Caja scripts
std::string nemoAction(std::string_view program, std::size_t offset);
std::string fileManagerAction(std::string_view program, std::size_t offset);
std::string thunarSendTo(std::string_view program, std::size_t offset);
std::string thunarCustomAction(std::string_view program, std::size_t offset); // one <action> of uca.xml
inline constexpr std::string_view kThunarIdPrefix = "folidex-shellext-";

struct DesktopFile {
    std::string path; // relative to share/
    std::string content;
};

// Everything the package installs below share/ for the programs in binFolder.
std::vector<DesktopFile> systemDesktopFiles(std::string_view binFolder);

// Quoting for the Exec key of a desktop entry (freedesktop and Dolphin): the argument in double
// quotes with ", `, $ and \ escaped when it holds a reserved character, "%" doubled, then escaped once
// more as a desktop-entry string.
std::string desktopExecArgument(std::string_view argument);
// A desktop-entry string value: backslash and control characters escaped.
std::string desktopString(std::string_view text);
// Quoting for a POSIX shell (and the command lines of Thunar, Nemo and file-manager actions): as it
// is when it holds only safe characters, else single quotes with ' written as '\''.
std::string shellArgument(std::string_view argument);
// Text for an XML element's content.
std::string xmlText(std::string_view text);

} // namespace folidex::shellext
