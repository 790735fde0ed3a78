// folidex-shellext: the file managers' context-menu entries call this with a verb digit and the
// selected paths; it hands them to folidex through a list file.
#include "shellext/ShellextCommand.h"
#include "shellext/posix/PosixInvokeHost.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << folidex::shellext::shellextUsage();
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << folidex::shellext::shellextVersion();
        return 0;
    }
    folidex::shellext::PosixInvokeHost host;
    const int code = folidex::shellext::runShellext(args, std::cerr, host);
    if (!host.createError().empty())
        std::cerr << "folidex-shellext: " << host.createError() << "\n";
    if (!host.startError().empty()) {
        std::cerr << "folidex-shellext: " << host.startError() << "\n";
        return code == 0 ? 1 : code;
    }
    return code;
}
