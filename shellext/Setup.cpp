#include "shellext/Setup.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"
#include "shellext/ContextMenu.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace folidex::shellext {

namespace {

constexpr std::string_view kShellextFileName = "folidex-shellext";
constexpr std::string_view kProgramFileName = "folidex";
constexpr std::string_view kEntryFileName = "folidex-shellext.desktop";
constexpr std::string_view kThunarIdPrefix = "folidex-shellext-";

std::string folderFromEnvironment(const char* variable, std::string_view belowHome) {
    const char* value = std::getenv(variable);
    // XDG base directory rules ignore relative paths in these variables.
    if (value && value[0] == '/')
        return withTrailingSeparator(value);
    const char* home = std::getenv("HOME");
    return withTrailingSeparator(std::string(home && *home ? home : "/") + "/" + std::string(belowHome));
}

std::string hexEscape(unsigned char c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
    return buffer;
}

// The program folder inside the script's single-quoted string.
std::string scriptStringText(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\'')
            out += "\\'";
        else if (c == '"' || c == '<' || c == '>' || c < 0x20 || c == 0x7F)
            out += hexEscape(c);
        else
            out.push_back(ch);
    }
    return out;
}

void writeExecutable(const std::string& path, std::string_view content) {
    writeFileAtomic(path, content);
    std::error_code ec;
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 ec);
    if (ec)
        throw Error("Cannot make \"" + path + "\" executable: " + ec.message());
}

std::string menuName(std::size_t offset) {
    return withoutAccessKey(kCommands[offset].menuText);
}

std::string execLine(const SetupLocations& where, std::size_t offset) {
    return desktopExecArgument(where.shellextProgram()) + " " + kCommands[offset].verbDigit + " %F";
}

std::string freedesktopEntry(const SetupLocations& where) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Folidex context menu\n"
                       "Comment=Hands files and folders to Folidex\n"
                       "Icon=folidex\n"
                       "Exec=" +
                       execLine(where, 0) +
                       "\n"
                       "NoDisplay=true\n"
                       "Terminal=false\n"
                       "Actions=ebook;pdb;\n";
    const char* ids[] = {"ebook", "pdb"};
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        text += std::string("\n[Desktop Action ") + ids[i] + "]\nName=" + menuName(i) +
                "\nIcon=folidex\nExec=" + execLine(where, i) + "\n";
    return text;
}

std::string dolphinServiceMenu(const SetupLocations& where) {
    std::string text = "[Desktop Entry]\n"
                       "Type=Service\n"
                       "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
                       "MimeType=all/all;\n"
                       "Actions=folidexEbook;folidexPdb;\n";
    const char* ids[] = {"folidexEbook", "folidexPdb"};
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        text += std::string("\n[Desktop Action ") + ids[i] + "]\nName=" + menuName(i) +
                "\nIcon=folidex\nExec=" + execLine(where, i) + "\n";
    return text;
}

std::string nautilusScript(const SetupLocations& where, std::size_t offset) {
    // Nautilus passes the selection as arguments, relative to the folder it starts the script in;
    // folidex-shellext makes them absolute.
    return "#!/bin/sh\n"
           "# " +
           std::string(kCommands[offset].helpText) + " (Folidex)\n" + "exec " + shellArgument(where.shellextProgram()) +
           " " + kCommands[offset].verbDigit + " \"$@\"\n";
}

std::string thunarAction(const SetupLocations& where, std::size_t offset) {
    const std::string command =
        shellArgument(where.shellextProgram()) + " " + std::string(1, kCommands[offset].verbDigit) + " %F";
    return "<action>\n"
           "\t<icon>folidex</icon>\n"
           "\t<name>" +
           xmlText(menuName(offset)) + "</name>\n\t<unique-id>" + std::string(kThunarIdPrefix) +
           kCommands[offset].verbDigit + "</unique-id>\n\t<command>" + xmlText(command) +
           "</command>\n\t<description>" + xmlText(kCommands[offset].helpText) +
           "</description>\n"
           "\t<patterns>*</patterns>\n"
           "\t<startup-notify/>\n"
           "\t<directories/>\n"
           "\t<audio-files/>\n"
           "\t<image-files/>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}

// The user's custom actions with ours put in (replacing ours from an earlier setup). Throws when the
// file is there but holds no action list we can add to: it is left as it is.
std::string thunarActions(const SetupLocations& where, const std::string& path) {
    std::string ours;
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        ours += thunarAction(where, i);
    if (!pathExists(path))
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + ours + "</actions>\n";

    std::string text = readFile(path);
    // Ours from an earlier setup go; every other action stays as the user has it.
    for (std::size_t from = 0;;) {
        const std::size_t id = text.find("<unique-id>" + std::string(kThunarIdPrefix), from);
        if (id == std::string::npos)
            break;
        const std::size_t start = text.rfind("<action>", id);
        const std::size_t end = text.find("</action>", id);
        if (start == std::string::npos || end == std::string::npos)
            throw Error("Cannot add to \"" + path + "\": it is not a list of custom actions");
        std::size_t cut = end + std::string_view("</action>").size();
        if (cut < text.size() && text[cut] == '\n')
            ++cut;
        text.erase(start, cut - start);
        from = start;
    }
    const std::size_t close = text.rfind("</actions>");
    if (close == std::string::npos)
        throw Error("Cannot add to \"" + path + "\": it is not a list of custom actions");
    text.insert(close, ours);
    return text;
}

// One file-manager entry: written, or its failure noted and the setup goes on.
template <typename Write> void install(SetupResult& result, const std::string& path, Write write) {
    try {
        createDirectories(directoryPart(path));
        write(path);
        result.installed.push_back(path);
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
    }
}

void installFileManagerEntries(const SetupLocations& where, SetupResult& result) {
    install(result, where.dataHome + "applications/" + std::string(kEntryFileName),
            [&](const std::string& path) { writeFileAtomic(path, freedesktopEntry(where)); });
    // Dolphin reads service menus only from executable files.
    install(result, where.dataHome + "kio/servicemenus/" + std::string(kEntryFileName),
            [&](const std::string& path) { writeExecutable(path, dolphinServiceMenu(where)); });
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        install(result, where.dataHome + "nautilus/scripts/" + menuName(i),
                [&](const std::string& path) { writeExecutable(path, nautilusScript(where, i)); });
    install(result, where.configHome + "Thunar/uca.xml",
            [&](const std::string& path) { writeFileAtomic(path, thunarActions(where, path)); });
}

} // namespace

SetupLocations SetupLocations::forProgramFolder(std::string_view programFolder) {
    SetupLocations where;
    where.programFolder = withTrailingSeparator(programFolder);
    where.dataHome = folderFromEnvironment("XDG_DATA_HOME", ".local/share");
    where.configHome = folderFromEnvironment("XDG_CONFIG_HOME", ".config");
    return where;
}

std::string SetupLocations::dataFolder() const {
    return withTrailingSeparator(dataHome) + "folidex/";
}

std::string SetupLocations::shellextProgram() const {
    return withTrailingSeparator(programFolder) + std::string(kShellextFileName);
}

std::vector<std::string> browserScriptLines(std::string_view programFolder, std::string_view programFileName) {
    return {
        "<script>var parentwin = external.menuArguments;",
        "if (parentwin) {var el = parentwin.event.srcElement;var doc = parentwin.document;",
        "if (el.tagName == \"AREA\" || el.tagName == \"INPUT\") {",
        "doc.execCommand('Copy');} else {var searchtext = doc.selection.createRange().text",
        "if (searchtext == \"\")",
        "doc.execCommand('SelectAll');",
        "doc.execCommand('Copy');",
        "if (searchtext == \"\")",
        "doc.execCommand('Unselect');}",
        "var wsh = new ActiveXObject('WScript.Shell');",
        "if (wsh)",
        "wsh.Run('\"" + scriptStringText(programFolder) + scriptStringText(programFileName) + "\"\"Q\"');}</script>",
    };
}

bool setupNeeded(const SetupLocations& where) {
    const std::string name(kScriptFileName);
    return !fileExists(withTrailingSeparator(where.programFolder) + name) && !fileExists(where.dataFolder() + name);
}

SetupResult SetupFirst(const SetupLocations& where) {
    SetupResult result;
    const std::string programFolder = withTrailingSeparator(where.programFolder);
    try {
        // 1. Where the program lives.
        RegistryKey settings = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
        settings.writeString(kPathValue, programFolder);

        // 2. The browser script, which also marks the setup as done: in the program folder, or in
        // the user's data folder when the program folder is not ours to write.
        std::string script;
        for (const std::string& line : browserScriptLines(programFolder, kProgramFileName))
            script += line + "\r\n";
        result.scriptPath = programFolder + std::string(kScriptFileName);
        try {
            writeFileAtomic(result.scriptPath, script);
        } catch (const Error&) {
            createDirectories(where.dataFolder());
            result.scriptPath = where.dataFolder() + std::string(kScriptFileName);
            writeFileAtomic(result.scriptPath, script);
        }

        // 3. The browser entry, naming the script.
        RegistryKey entry = Registry::openKey(RegistryRoot::CurrentUser, kBrowserEntryKey, true);
        entry.writeString("", result.scriptPath);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    result.completed = true;

    // In place of writing out and registering Folidex.dll: the file managers' entries.
    installFileManagerEntries(where, result);
    return result;
}

void setupCleanup(std::string_view programFolder) {
    const std::string folder = withTrailingSeparator(programFolder);
    for (const char* name : {"regsvr32.exe", "reg.bat"})
        if (fileExists(folder + name))
            removeFile(folder + name);
}

std::string withoutAccessKey(std::string_view menuText) {
    std::string text;
    for (std::size_t i = 0; i < menuText.size(); ++i) {
        if (menuText[i] == '&' && i + 1 < menuText.size())
            ++i; // "&&" stands for one "&"; "&x" shows as "x"
        text.push_back(menuText[i]);
    }
    return text;
}

std::string desktopExecArgument(std::string_view argument) {
    // The Exec value's own quoting...
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
        if (c == '%')
            quoted.push_back('%');
    }
    quoted.push_back('"');
    // ...then the escapes of a desktop-entry string value.
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else
            value.push_back(c);
    }
    return value;
}

std::string shellArgument(std::string_view argument) {
    std::string quoted = "'";
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string xmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace folidex::shellext
