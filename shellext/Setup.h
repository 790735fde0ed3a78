#pragma once
// The first-run setup on Linux: what runFirstRunSetup does when "Folidex.htm" is missing or the program
// is started with "S". It records the program folder as "Path", writes the browser script
// "Folidex.htm" and its browser entry key, and, in place of registering Folidex.dll, makes sure the
// desktop's entries (DesktopEntries.h) reach this user: for each file manager whose system-wide
// entries are installed (the package's, found in $XDG_DATA_DIRS, with the file manager's extension
// loader where one is needed) it writes nothing, and removes what an earlier setup wrote for this user,
// so no command shows twice; for the others it writes the per-user entries, each calling this
// program folder's folidex-shellext. A copy installed for every user (the system's application entry
// names it) writes none at all, so removing the package leaves nothing behind in the users' homes.
//
// No word processor is looked for. The setup is done once for each user: "Folidex.htm", and with it
// the mark of a finished setup, lies in the user's own data folder ($XDG_DATA_HOME/folidex/), so every
// user of a copy shared by several gets the file managers' entries, and the program folder, which may
// be the package's or another user's, is never written.
#include "shellext/DesktopEntries.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

struct SetupLocations {
    std::string programFolder;             // where folidex and folidex-shellext live, ending in the separator
    std::string dataHome;                  // $XDG_DATA_HOME, else ~/.local/share/ (ending in the separator)
    std::string configHome;                // $XDG_CONFIG_HOME, else ~/.config/ (ending in the separator)
    std::vector<std::string> dataDirs;     // $XDG_DATA_DIRS, else /usr/local/share/ and /usr/share/
    std::vector<std::string> libraryRoots; // where file-manager extensions are looked for: /usr/lib/, ...

    // The user's folders from the environment, for the program in programFolder.
    static SetupLocations forProgramFolder(std::string_view programFolder);

    std::string dataFolder() const;      // dataHome + "folidex/": where the script, the mark, goes
    std::string shellextProgram() const; // programFolder + "folidex-shellext"
};

inline constexpr std::string_view kScriptFileName = "Folidex.htm";
inline constexpr std::string_view kBrowserEntryKey =
    "Software\\Microsoft\\Internet Explorer\\MenuExt\\Convert to Palm e-Book";

// The twelve lines of the browser script, without line ends; the last starts programFileName
// ("Folidex.exe" on Windows, "folidex" here) in programFolder with the argument "Q". The folder is
// escaped for the script's single-quoted string: each backslash doubled, and a quote, "<", ">" or
// control byte written as an escape, so no folder name can end the string or the script early.
std::vector<std::string> browserScriptLines(std::string_view programFolder, std::string_view programFileName);

// True when the setup has not run for this user: "Folidex.htm" is not in the user's data folder (one
// beside the program, as an earlier setup wrote it there, marks nothing for this user).
bool setupNeeded(const SetupLocations& where);

struct SetupResult {
    bool completed = false;             // steps up to the browser entry done, the marker written
    std::string scriptPath;             // where "Folidex.htm" went
    std::string error;                  // why it stopped early (steps 1 to 3)
    std::vector<std::string> installed; // the per-user entries written
    std::vector<std::string> removed;   // per-user entries of an earlier setup that the system's replace
    std::vector<std::string> problems;  // entries that could not be written or removed (skipped)
};

// Runs the setup. A failure of "Path", "Folidex.htm" or the browser entry ends it there (error set);
// a file-manager entry that cannot be written is skipped and the others still go in.
SetupResult runFirstRunSetup(const SetupLocations& where);

// The clean-up after the setup and at closing: "regsvr32.exe" and "reg.bat" removed from the
// program folder when there and the folder is the user's own; failures ignored.
void setupCleanup(std::string_view programFolder);

} // namespace folidex::shellext
