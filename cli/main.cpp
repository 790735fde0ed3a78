#include "cli/Cli.h"
#include "platform/Cleanup.h"
#include "platform/Leftovers.h"

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // Ctrl-C or a kill removes what a task left half made, then ends the process by the signal.
    folidex::installInterruptCleanup();
    // What a killed run left (private folders, the settings file's working files) goes first.
    folidex::sweepLeftoversAtStart();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    folidex::cli::CliStreams streams{std::cin, std::cout, std::cerr, ::isatty(2) == 1};
    return folidex::cli::runCli(args, streams);
}
