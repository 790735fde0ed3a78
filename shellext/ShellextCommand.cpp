/*
 * Turns a command line of one verb digit and some file arguments into a hand-over to the main
 * program. runShellext checks the verb, passes each argument through selectedPath, gathers the
 * usable absolute paths and gives them to handOver in one call, or starts the program with no list
 * when there are no arguments after the verb. selectedPath sorts plain paths from URIs and leaves
 * the decoding to fromFileUri. Every rejected item carries its reason in skipReason, so one bad
 * item costs a message and exit code 1 but does not stop the others.
 */
#include "shellext/ShellextCommand.h"

#include "core/ByteText.h"
#include "core/Version.h"
#include "platform/Files.h"

#include <cctype>
#include <ostream>

namespace folidex::shellext {

namespace {

int usage(std::ostream& err) {
    err << shellextUsage();
    return 2;
}

// Only text is lowered, so prefix must be given in lower case: "FILE:" matches "file:", but a
// prefix of "File:" would match nothing.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// A URI's scheme: letters, digits, "+", "-", "." after a letter, then ":".
bool hasUriScheme(std::string_view text) {
    // The colon must be followed by "//" as well, so a file name such as "notes:old.txt" still
    // counts as a relative path.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return text.substr(colon, 3) == "://";
}

// file:///path, file://localhost/path or file:/path as the path it names.
SelectedPath fromFileUri(std::string_view uri) {
    // The caller has already matched "file:" in either case, so at least five characters are there
    // to drop.
    std::string_view rest = uri.substr(5); // after "file:"
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        // The length test is needed because startsWithNoCase looks only at the beginning:
        // "localhostx" would otherwise pass as this machine.
        const bool local = host.empty() || (host.size() == 9 && startsWithNoCase(host, "localhost"));
        if (!local)
            return {{}, "it names a file on another machine (" + std::string(host) + ")"};
        if (slash == std::string_view::npos)
            return {{}, "it names no file"};
        // The slash itself stays, as it is the root of the absolute path: "//localhost/a" becomes
        // "/a".
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return {{}, "it names no absolute path"};
    // A query or fragment has no place in a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut at "?" or "#", so a name that really holds one of them survives
    // when it is written as %3F or %23.
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        // Both digits must lie inside the text: for "%4" at the end, i + 2 equals the size, high
        // becomes -1 and the item is refused. low is read only when high is valid.
        const int high = i + 2 < rest.size() ? hexDigitValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(rest[i + 2]) : -1;
        if (low < 0)
            return {{}, "it holds a \"%\" that is no %XX escape"};
        // A zero byte would end the path early wherever it is passed on as a C string, naming a
        // different file.
        if (high == 0 && low == 0)
            return {{}, "it holds a zero byte (%00)"};
        // For "%41", high is 4 and low is 1, giving 65, the letter "A". Bytes are taken over one
        // by one, so multi-byte characters come through unchanged.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return {path, {}};
}

} // namespace

std::string shellextUsage() {
    return "Usage: folidex-shellext VERB [PATH|URI...]\n"
           "Hands files and folders chosen in a file manager to Folidex, the Palm e-book maker.\n"
           "\n"
           "  VERB 0  convert the items to Palm e-books\n"
           "  VERB 1  store them in Palm databases\n"
           "  VERB 2  open the items, each in the task of its kind (DOC e-books to text, stored files\n"
           "          out of their databases, any other database in the header view, EPUB books and\n"
           "          documents to e-books)\n"
           "\n"
           "Items are paths or local file:// URIs; an item that is neither is skipped with a message.\n"
           "Without items the program is only started (or its running copy brought to the front).\n"
           "\n"
           "  --help     print this help and exit\n"
           "  --version  print the version and exit\n"
           "\n"
           "Exit status: 0 when every item was handed over, 1 when an item was skipped or the hand-over\n"
           "failed, 2 for a usage error.\n";
}

std::string shellextVersion() {
    return std::string("folidex-shellext ") + kVersion + "\n";
}

// "file:" is tested before the general scheme check, which would refuse it along with the other
// schemes. A relative path is joined to currentFolder with nothing in between, and the line-break
// test runs on the finished path, so a %0A decoded from a URI is caught too.
SelectedPath selectedPath(std::string_view argument, std::string_view currentFolder) {
    if (argument.empty())
        return {{}, "it is empty"};
    SelectedPath selected;
    if (startsWithNoCase(argument, "file:"))
        selected = fromFileUri(argument);
    else if (hasUriScheme(argument))
        return {{},
                "only local files can be handed over, not " + std::string(argument.substr(0, argument.find(':'))) +
                    ": items"};
    else
        selected.path = argument.front() == kDirSeparator ? std::string(argument)
                                                          : std::string(currentFolder) + std::string(argument);
    // The program reads one path per line.
    if (selected.skipReason.empty() && selected.path.find_first_of("\r\n") != std::string::npos)
        return {{}, "it holds a line break"};
    return selected;
}

// The exit code does not cover a failed start of the program: host.start returns nothing, and the
// caller has to ask the host for the error afterwards.
int runShellext(const std::vector<std::string>& args, std::ostream& err, InvokeHost& host) {
    if (args.empty() || args[0].size() != 1)
        return usage(err);
    const char verb = args[0][0];
    // The open verb is tested apart from kCommands, the table the context menu takes its item
    // texts from.
    bool known = verb == kOpenVerbDigit;
    for (const MenuCommand& command : kCommands)
        known = known || command.verbDigit == verb;
    if (!known)
        return usage(err);

    if (args.size() == 1) {
        // Nothing selected (a launcher drops %F when it has no files): no list file to hand over.
        host.start(
            programFile(host.programFolderSetting(), host.fallbackFolder(), host.programFileName(), host.separator()),
            {}, host.temporaryFolder());
        return 0;
    }

    // The program reads the list from another folder: every path must be absolute.
    std::vector<std::string> paths;
    const std::string here = currentDirectory();
    for (std::size_t i = 1; i < args.size(); ++i) {
        SelectedPath selected = selectedPath(args[i], here);
        if (selected.skipReason.empty())
            paths.push_back(std::move(selected.path));
        else
            err << "folidex-shellext: skipped \"" << args[i] << "\": " << selected.skipReason << "\n";
    }
    // args also counts the verb, hence the 1: with three arguments and one usable path, 2 < 3
    // means that an item was left out.
    const bool skipped = paths.size() + 1 < args.size();
    if (paths.empty()) {
        err << "folidex-shellext: nothing to hand over\n";
        return 1;
    }
    if (handOver(host, verb, paths) != Result::Ok) {
        err << "folidex-shellext: cannot write the list file in " << host.temporaryFolder() << "\n";
        return 1;
    }
    // The usable items have been handed over by now; 1 only reports that others were skipped.
    return skipped ? 1 : 0;
}

} // namespace folidex::shellext
