#pragma once
// The first-run setup on Linux: what `SetupFirst` does when "Folidex.htm" is missing or the program
// is started with "S". It records the program folder as "Path", writes the browser script
// "Folidex.htm" and its browser entry key, and, in place of registering Folidex.dll, puts the two
// context-menu commands into the user's file managers, each calling folidex-shellext with the verb
// digit and the selected paths:
//
//   $XDG_DATA_HOME/applications/folidex-shellext.desktop        freedesktop entry with two actions
//   $XDG_DATA_HOME/kio/servicemenus/folidex-shellext.desktop    Dolphin service menu
//   $XDG_DATA_HOME/nautilus/scripts/Convert to Palm e-Book, ... Nautilus scripts
//   $XDG_CONFIG_HOME/Thunar/uca.xml                             Thunar custom actions (merged)
//
// No word processor is looked for. Where the program folder cannot be written (an install for the
// whole system), "Folidex.htm", and with it the marker of a finished setup, goes to the user's data
// folder ($XDG_DATA_HOME/folidex/) instead, so the setup does not run again at every start.
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

struct SetupLocations {
    std::string programFolder; // where folidex and folidex-shellext live, ending in the separator
    std::string dataHome;      // $XDG_DATA_HOME, else ~/.local/share/ (ending in the separator)
    std::string configHome;    // $XDG_CONFIG_HOME, else ~/.config/ (ending in the separator)

    // The user's folders from the environment, for the program in programFolder.
    static SetupLocations forProgramFolder(std::string_view programFolder);

    std::string dataFolder() const;      // dataHome + "folidex/": the stand-in for the program folder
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

// True when the setup has not run for this program folder: "Folidex.htm" is neither in the program
// folder nor in the user's data folder.
bool setupNeeded(const SetupLocations& where);

struct SetupResult {
    bool completed = false;             // steps up to the browser entry done, the marker written
    std::string scriptPath;             // where "Folidex.htm" went
    std::string error;                  // why it stopped early (steps 1 to 3)
    std::vector<std::string> installed; // the file-manager entries written
    std::vector<std::string> problems;  // file-manager entries that could not be written (skipped)
};

// Runs the setup. A failure of "Path", "Folidex.htm" or the browser entry ends it there (error set);
// a file-manager entry that cannot be written is skipped and the others still go in.
SetupResult SetupFirst(const SetupLocations& where);

// The clean-up after the setup and at closing: "regsvr32.exe" and "reg.bat" removed from the
// program folder when there; failures ignored.
void setupCleanup(std::string_view programFolder);

// The menu texts as the file managers show them: without the access-key "&".
std::string withoutAccessKey(std::string_view menuText);

// Quoting for the Exec key of a desktop entry (freedesktop and Dolphin): the argument in double
// quotes with ", `, $ and \ escaped, "%" doubled, then escaped once more as a desktop-entry string.
std::string desktopExecArgument(std::string_view argument);
// Quoting for a POSIX shell and for Thunar's command line: single quotes, ' written as '\''.
std::string shellArgument(std::string_view argument);
// Text for an XML element's content.
std::string xmlText(std::string_view text);

} // namespace folidex::shellext
