#include "shellext/ShellextCommand.h"

#include "platform/Files.h"

#include <ostream>

namespace folidex::shellext {

namespace {

int usage(std::ostream& err) {
    err << "Usage: folidex-shellext VERB [PATH...]\n"
           "  VERB 0: convert the paths to Palm e-books; VERB 1: store them in Palm databases.\n"
           "  Without paths the program is only started (or the running copy brought to the front).\n";
    return 2;
}

} // namespace

int runShellext(const std::vector<std::string>& args, std::ostream& err, InvokeHost& host) {
    if (args.empty() || args[0].size() != 1)
        return usage(err);
    std::uintptr_t offset = kCommands.size();
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (kCommands[i].verbDigit == args[0][0])
            offset = i;
    if (offset == kCommands.size())
        return usage(err);

    // The program reads the list from another folder: every path must be absolute.
    std::vector<std::string> paths;
    const std::string here = currentDirectory();
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        if (path.empty())
            continue;
        paths.push_back(path.front() == kDirSeparator ? path : here + path);
        if (path.find_first_of("\r\n") != std::string::npos)
            err << "folidex-shellext: skipped a path holding a line break: " << path << "\n";
    }

    if (args.size() == 1) {
        // Nothing selected (a launcher drops %F when it has no files): no list file to hand over.
        host.start(
            programFile(host.programFolderSetting(), host.fallbackFolder(), host.programFileName(), host.separator()),
            {}, host.temporaryFolder());
        return 0;
    }
    const Result result = invokeCommand(host, offset, paths);
    if (result != Result::Ok) {
        err << "folidex-shellext: cannot write the list file in " << host.temporaryFolder() << "\n";
        return 1;
    }
    return 0;
}

} // namespace folidex::shellext
