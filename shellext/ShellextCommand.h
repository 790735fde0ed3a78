#pragma once
// folidex-shellext VERB PATH...: what the context-menu handler's InvokeCommand does, for the Linux
// file managers. VERB is the command's digit ("0" e-book, "1" storage, "2" the desktop's "Open with":
// each item in the task of its kind); the paths are the selection, as paths or as local file://
// URIs. With no paths at all (a desktop launcher started without files) the program is started with
// no argument, so the running copy comes to the front or a new one starts.
#include "shellext/ContextMenu.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

// The program file's name on this system, looked for in the "Path" folder or beside the handler.
inline constexpr std::string_view kProgramFileName = "folidex";

// The text of --help, and the line of --version.
std::string shellextUsage();
std::string shellextVersion();

// One selected item as a local path: a path as given (a relative one taken from currentFolder, which
// ends in the separator), or a file:// URI of this machine (no host, or "localhost") percent-decoded.
struct SelectedPath {
    std::string path;       // set when usable
    std::string skipReason; // set when not: why the item is left out
};
SelectedPath selectedPath(std::string_view argument, std::string_view currentFolder);

// Runs the command on args (without the program's own name). Writes the list file and starts the
// program through host; says on err which argument it skipped and why. Returns the exit code: 0 all
// handed over, 1 some argument skipped or the list file not written, 2 wrong arguments.
int runShellext(const std::vector<std::string>& args, std::ostream& err, InvokeHost& host);

} // namespace folidex::shellext
