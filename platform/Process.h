#pragma once
// Running another program and waiting for it. The arguments go to the program as they are: no
// shell reads them, so spaces, quotes and other special characters in them need no escaping.
#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace folidex {

struct ProcessOptions {
    // How long the program may run; past it the program is killed.
    std::chrono::milliseconds timeout = std::chrono::minutes(1);
    // How much of the program's output (standard output and error together) is kept; the rest
    // is read and dropped, so a talkative program never blocks.
    std::size_t outputLimit = 64 * 1024;
    // Variables set for the program ("NAME", "value"), over the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct ProcessResult {
    enum class Outcome {
        Exited,     // ended by itself; exitCode holds its status
        Signalled,  // killed by a signal it did not catch (a crash); signal holds it
        TimedOut,   // killed when the time limit passed
        NotStarted, // could not be started; startError says why
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    int signal = 0;
    std::string output;
    std::string startError;

    bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
    // A short account of how it ended, for error texts: "exit status 3", "timed out after 5 s", ...
    std::string describe() const;
};

// Runs program (a path, or a bare name looked up in PATH) with the given arguments, standard
// input empty, and waits for it within the time limit. On return nothing it started is left
// running: the program runs in a process group of its own, and whatever of that group is still
// alive when the program ends or times out is killed. Never throws for the program's failures.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

} // namespace folidex
