#pragma once
// folidex-shellext VERB PATH...: what the context-menu handler's InvokeCommand does, for the Linux
// file managers. VERB is the command's digit ("0" e-book, "1" storage); the paths are the selection.
// With no paths at all (a desktop launcher started without files) the program is started with no
// argument, so the running copy comes to the front or a new one starts.
#include "shellext/ContextMenu.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace folidex::shellext {

// The program file's name on this system, looked for in the "Path" folder or beside the handler.
inline constexpr std::string_view kProgramFileName = "folidex";

// Runs the command on args (without the program's own name). Relative paths are taken from the
// current folder. Writes the list file and starts the program through host; reports problems to err.
// Returns the exit code: 0 done, 1 the list file could not be written or the program not started,
// 2 wrong arguments.
int runShellext(const std::vector<std::string>& args, std::ostream& err, InvokeHost& host);

} // namespace folidex::shellext
