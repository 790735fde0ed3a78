#pragma once
// folidex-cli run inside the test's process through runCli, its streams strings; and the outside
// programs some tests read our books back with.
#include "cli/Cli.h"
#include "platform/Process.h"

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

// Runs folidex-cli with args (the program's name goes first) and input as its standard input.
inline CliRun run(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "folidex-cli");
    std::istringstream in(input);
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    const int status = runCli(args, streams);
    return {status, out.str(), err.str()};
}

// Whether a program is on the PATH.
inline bool have(const std::string& program) {
    return runProcess("sh", {"-c", "command -v " + program}).succeeded();
}

// Runs an outside program (a reader or checker of our books) with a generous time limit.
inline ProcessResult runTool(const std::string& program, const std::vector<std::string>& arguments) {
    return runProcess(program, arguments,
                      ProcessOptions{.timeout = std::chrono::minutes(10), .outputLimit = 4 << 20, .environment = {}});
}

// The words of a text: what white space separates.
inline std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

} // namespace folidex::cli
