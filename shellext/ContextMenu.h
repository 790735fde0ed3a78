#pragma once
// The decisions of the file-manager context-menu handler, free of COM and of any operating system:
// which menu flags add the two commands, their texts, the list file's name and lines, where the
// program is found and how the list file is handed to it. Folidex.dll (Windows) and folidex-shellext
// (Linux) both sit on these; each supplies an InvokeHost for the steps that touch the system.
//
// Only the standard library is used here, so the Windows cross build compiles this file as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folidex::shellext {

// The handler's COM identity, and the value under the settings key (platform/SettingsKey.h) that it
// reads the program folder from.
inline constexpr std::string_view kClsid = "{08683E60-6E1B-11D4-9F73-F0B0D02CD3A3}";
inline constexpr std::string_view kDescription = "Context Menu Shell Extension";
inline constexpr std::string_view kThreadingModel = "Apartment";
inline constexpr std::string_view kHandlerName = "Folidex";
inline constexpr std::string_view kPathValue = "Path";

// QueryContextMenu flags (CMF_*) and GetCommandString types (GCS_*) the rules look at.
inline constexpr unsigned kCmfNormal = 0x0;
inline constexpr unsigned kCmfDefaultOnly = 0x1;
inline constexpr unsigned kCmfVerbsOnly = 0x2;
inline constexpr unsigned kCmfExplore = 0x4;
inline constexpr unsigned kCmfNoVerbs = 0x8;
inline constexpr unsigned kGcsVerbA = 0;
inline constexpr unsigned kGcsHelpTextA = 1;
inline constexpr unsigned kGcsHelpTextW = 5;

struct MenuCommand {
    std::string_view menuText; // "&" marks the access key
    std::string_view helpText;
    char verbDigit; // first character of the list file's name
};

// By offset from the first command identifier the file manager grants.
inline constexpr std::array<MenuCommand, 2> kCommands{{
    {"Convert to Palm e-&Book", "Convert files to Palm e-Book", '0'},
    {"Convert to Palm &PDB", "Convert files / directory to Palm PDB for store", '1'},
}};

// The list file of the desktop's "Open with" (folidex-shellext on Linux, no menu command): the
// program shows each database in the task of its kind.
inline constexpr char kOpenVerbDigit = '2';

// The outcome of a handler method; the COM layer maps it to S_OK, E_INVALIDARG and E_FAIL.
enum class Result { Ok, InvalidArg, Fail };

// QueryContextMenu: how many commands to insert (at indexMenu and indexMenu + 1) and report as
// used. Both for a normal menu (low four bits clear) or whenever CMF_EXPLORE is set; none otherwise.
unsigned menuItemCount(unsigned flags);

// GetCommandString: copies the help text of command idCmd into out as a zero-terminated ANSI string
// of at most cchMax - 1 characters. Only GCS_HELPTEXTA and the offsets 0 and 1 are answered
// (InvalidArg otherwise). A null or empty buffer has no room even for the zero byte: InvalidArg,
// nothing written.
Result commandHelpText(std::uintptr_t idCmd, unsigned type, char* out, std::size_t cchMax);

// InvokeCommand's verb: a value with any bit above the low 16 set is a pointer to a verb string
// (Fail); otherwise it is the command offset, of which only 0 and 1 exist (InvalidArg otherwise).
struct VerbChoice {
    Result result;
    unsigned offset; // valid when result is Ok
};
VerbChoice commandFromVerb(std::uintptr_t verb);

// "0Folidex3.temp": the verb digit, "Folidex", the number, ".temp".
std::string listFileName(char verbDigit, unsigned number);

// One line per path, each ended by CR LF, in selection order. A path holding a CR or LF cannot be
// told apart from two lines by the program reading the file, so it is left out.
std::string listFileContent(const std::vector<std::string>& paths);

// The program file: folder + name, a separator added to a folder that lacks one. An empty "Path"
// value falls back to fallbackFolder; when both are empty the bare name is returned.
std::string programFile(std::string_view pathValue, std::string_view fallbackFolder, std::string_view fileName,
                        char separator);

// The list file's path as the one parameter of a Windows command line: in double quotes.
std::string quotedArgument(std::string_view path);

// What creating a list file under one name came to.
enum class CreateOutcome { Created, Exists, Failed };

// The steps of InvokeCommand that touch the system.
class InvokeHost {
public:
    virtual ~InvokeHost() = default;
    virtual std::string temporaryFolder() = 0; // ends in the separator
    // Creates path only when nothing of that name exists yet, and writes content into it whole.
    // Exists when the name is taken; Failed when it could not be created or written (and nothing
    // of it is left behind).
    virtual CreateOutcome createNew(const std::string& path, std::string_view content) = 0;
    virtual std::string programFolderSetting() = 0; // "Path" under kSettingsKey; empty when missing
    virtual std::string fallbackFolder() = 0;       // where to look when "Path" is empty
    virtual std::string programFileName() = 0;      // "Folidex.exe", "folidex"
    virtual char separator() = 0;
    // Starts the program with the list file's path as its one argument (no argument when listFile
    // is empty), in workDirectory. Whether it started is not the handler's concern.
    virtual void start(const std::string& program, const std::string& listFile, const std::string& workDirectory) = 0;
};

// The highest list-file number tried before giving up (a temporary folder that full is broken).
inline constexpr unsigned kMaxListFileNumber = 99999;

// Writes the list file under the smallest free number, exclusively, so two handlers never share
// one. Returns its full path, or an empty string when it could not be written.
std::string writeListFile(InvokeHost& host, char verbDigit, const std::vector<std::string>& paths);

// The list file under verbDigit, then the program started with it. Nothing is started when the list
// file cannot be written (Fail).
Result handOver(InvokeHost& host, char verbDigit, const std::vector<std::string>& paths);

// InvokeCommand from the verb on: the verb rule, the list file, then the program started with it.
// Nothing is started when the list file cannot be written (Fail).
Result invokeCommand(InvokeHost& host, std::uintptr_t verb, const std::vector<std::string>& selection);

} // namespace folidex::shellext
