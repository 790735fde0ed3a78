/*
 * Carries out a context-menu command by writing the selected paths to a new list file and starting
 * the program with it. invokeCommand checks the verb, handOver has writeListFile create the file,
 * and only then is the program's path built and the program started. Everything that touches the
 * system goes through InvokeHost; the remaining functions work on their arguments and the
 * kCommands table alone.
 */
#include "shellext/ContextMenu.h"

#include <algorithm>
#include <cstring>

namespace folidex::shellext {

unsigned menuItemCount(unsigned flags) {
    // Flags 0x10 have clear low bits and give 2, 0x1 gives 0, and 0x5 gives 2 because kCmfExplore
    // is tested on its own.
    const bool normalMenu = (flags & 0xF) == kCmfNormal;
    return normalMenu || (flags & kCmfExplore) ? static_cast<unsigned>(kCommands.size()) : 0;
}

Result commandHelpText(std::uintptr_t idCmd, unsigned type, char* out, std::size_t cchMax) {
    if (type != kGcsHelpTextA || idCmd >= kCommands.size())
        return Result::InvalidArg;
    if (out == nullptr || cchMax == 0)
        return Result::InvalidArg;
    const std::string_view help = kCommands[idCmd].helpText;
    // One place is kept for the zero byte: with cchMax 5 the text "Convert files" is cut to
    // "Conv".
    const std::size_t n = std::min(help.size(), cchMax - 1);
    std::memcpy(out, help.data(), n);
    out[n] = '\0';
    return Result::Ok;
}

VerbChoice commandFromVerb(std::uintptr_t verb) {
    // Checked on the whole value, not only bits 16 to 31: a 64-bit string pointer may have those clear.
    if ((verb >> 16) != 0)
        return {Result::Fail, 0};
    if (verb >= kCommands.size())
        return {Result::InvalidArg, 0};
    return {Result::Ok, static_cast<unsigned>(verb)};
}

std::string listFileName(char verbDigit, unsigned number) {
    return std::string(1, verbDigit) + "Folidex" + std::to_string(number) + ".temp";
}

std::string listFileContent(const std::vector<std::string>& paths) {
    std::string content;
    for (const std::string& path : paths) {
        if (path.find_first_of("\r\n") != std::string::npos)
            continue;
        content += path;
        content += "\r\n";
    }
    return content;
}

std::string programFile(std::string_view pathValue, std::string_view fallbackFolder, std::string_view fileName,
                        char separator) {
    std::string folder(pathValue.empty() ? fallbackFolder : pathValue);
    if (!folder.empty() && folder.back() != separator)
        folder.push_back(separator);
    return folder + std::string(fileName);
}

std::string quotedArgument(std::string_view path) {
    std::string quoted;
    quoted.reserve(path.size() + 2);
    quoted.push_back('"');
    quoted.append(path);
    quoted.push_back('"');
    return quoted;
}

std::string writeListFile(InvokeHost& host, char verbDigit, const std::vector<std::string>& paths) {
    const std::string folder = host.temporaryFolder();
    if (folder.empty()) // no temporary folder: a bare name would land in whatever folder is current
        return {};
    const std::string content = listFileContent(paths);
    // The smallest free number; a name taken between our look and our create is simply skipped.
    for (unsigned n = 0; n <= kMaxListFileNumber; ++n) {
        const std::string path = folder + listFileName(verbDigit, n);
        switch (host.createNew(path, content)) {
        case CreateOutcome::Created:
            return path;
        case CreateOutcome::Exists:
            // Continues the for loop with the next number, not the switch.
            continue;
        case CreateOutcome::Failed:
            return {};
        }
    }
    return {};
}

Result handOver(InvokeHost& host, char verbDigit, const std::vector<std::string>& paths) {
    const std::string listFile = writeListFile(host, verbDigit, paths);
    if (listFile.empty())
        return Result::Fail;
    const std::string program =
        programFile(host.programFolderSetting(), host.fallbackFolder(), host.programFileName(), host.separator());
    host.start(program, listFile, host.temporaryFolder());
    return Result::Ok;
}

Result invokeCommand(InvokeHost& host, std::uintptr_t verb, const std::vector<std::string>& selection) {
    const VerbChoice choice = commandFromVerb(verb);
    if (choice.result != Result::Ok)
        return choice.result;
    // The offset is a valid index because commandFromVerb has checked it against kCommands. Verb 1
    // selects the digit '1', so the first free list file is "1Folidex0.temp".
    return handOver(host, kCommands[choice.offset].verbDigit, selection);
}

} // namespace folidex::shellext
