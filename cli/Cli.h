#pragma once
// folidex-cli as a library: main() and the in-process tests both call runCli.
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

// The exit statuses: every entry done; some entry failed (the commands set 1); a usage error.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs one command line (args[0] is the program name). Returns the exit status.
int runCli(const std::vector<std::string>& args, CliStreams& streams);

} // namespace folidex::cli
