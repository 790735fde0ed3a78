#pragma once
// folidex-cli as a library: main() and the in-process tests both call runCli.
#include "task/Task.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace folidex::cli {

struct CliStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool progressBar = false; // draw a progress bar on err (when it is a terminal)
};

// The exit statuses: no entry asked for failed; some entry failed; a usage error.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The exit status of a run, from its verdict.
inline int exitStatus(const TaskVerdict& verdict) {
    return verdict.ok() ? kExitDone : kExitFailed;
}

// Runs one command line (args[0] is the program name). Returns the exit status.
int runCli(const std::vector<std::string>& args, CliStreams& streams);

} // namespace folidex::cli
