#include "shellext/Setup.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/SettingsKey.h"
#include "shellext/ContextMenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace folidex::shellext {

namespace {

constexpr std::string_view kProgramFileName = "folidex";
// What setups wrote before the application entry took its place.
constexpr std::string_view kOldEntry = "applications/folidex-shellext.desktop";

std::string folderFromEnvironment(const char* variable, std::string_view belowHome) {
    const char* value = std::getenv(variable);
    // XDG base directory rules ignore relative paths in these variables.
    if (value && value[0] == '/')
        return withTrailingSeparator(value);
    const char* home = std::getenv("HOME");
    return withTrailingSeparator(std::string(home && *home ? home : "/") + "/" + std::string(belowHome));
}

std::vector<std::string> foldersFromEnvironment(const char* variable, std::vector<std::string> fallback) {
    const char* value = std::getenv(variable);
    std::vector<std::string> folders;
    for (std::string_view rest = value ? value : ""; !rest.empty();) {
        const std::string_view folder = rest.substr(0, rest.find(':'));
        if (!folder.empty() && folder.front() == '/')
            folders.push_back(withTrailingSeparator(folder));
        rest.remove_prefix(std::min(rest.size(), folder.size() + 1));
    }
    return folders.empty() ? fallback : folders;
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

// The user's custom actions without ours. Throws when the file holds no action list we can work on:
// it is left as it is.
std::string withoutOurThunarActions(const std::string& path, std::string text) {
    for (std::size_t from = 0;;) {
        const std::size_t id = text.find("<unique-id>" + std::string(kThunarIdPrefix), from);
        if (id == std::string::npos)
            break;
        const std::size_t start = text.rfind("<action>", id);
        const std::size_t end = text.find("</action>", id);
        if (start == std::string::npos || end == std::string::npos)
            throw Error("Cannot change \"" + path + "\": it is not a list of custom actions");
        std::size_t cut = end + std::string_view("</action>").size();
        if (cut < text.size() && text[cut] == '\n')
            ++cut;
        text.erase(start, cut - start);
        from = start;
    }
    if (text.rfind("</actions>") == std::string::npos)
        throw Error("Cannot change \"" + path + "\": it is not a list of custom actions");
    return text;
}

// The user's custom actions with ours put in (replacing ours from an earlier setup).
std::string withOurThunarActions(const SetupLocations& where, const std::string& path) {
    std::string ours;
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        ours += thunarCustomAction(where.shellextProgram(), i);
    if (!pathExists(path))
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + ours + "</actions>\n";
    std::string text = withoutOurThunarActions(path, readFile(path));
    text.insert(text.rfind("</actions>"), ours);
    return text;
}

// One per-user entry: a whole file of ours, or our actions inside Thunar's file of custom actions.
struct UserEntry {
    std::string path;
    std::function<std::string()> content;
    bool executable = false;
    bool sharedFile = false; // uca.xml: ours go in and out, the user's own stay
};

// The desktop's application list or one file manager: the files the package installs for everyone,
// and what stands in for them for one user.
struct Integration {
    std::vector<std::string> systemFiles; // below a folder of $XDG_DATA_DIRS
    std::vector<std::string> loaders;     // below a library root: one must be there for them to show
    std::vector<UserEntry> user;
};

bool belowAny(const std::vector<std::string>& folders, const std::string& relative) {
    for (const std::string& folder : folders)
        if (fileExists(withTrailingSeparator(folder) + relative))
            return true;
    return false;
}

// A file-manager extension, directly below a library root or one level deeper (the multiarch folder).
bool loaderInstalled(const SetupLocations& where, const std::string& relative) {
    for (const std::string& root : where.libraryRoots) {
        if (fileExists(withTrailingSeparator(root) + relative))
            return true;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && fileExists(it->path().string() + "/" + relative))
                return true;
    }
    return false;
}

bool coveredBySystem(const SetupLocations& where, const Integration& integration) {
    for (const std::string& file : integration.systemFiles)
        if (!belowAny(where.dataDirs, file))
            return false;
    if (integration.loaders.empty())
        return true;
    for (const std::string& loader : integration.loaders)
        if (loaderInstalled(where, loader))
            return true;
    return false;
}

std::vector<Integration> integrations(const SetupLocations& where) {
    const std::string program = where.shellextProgram();
    const auto file = [](std::string path, std::function<std::string()> content, bool executable = false) {
        return UserEntry{std::move(path), std::move(content), executable, false};
    };
    const auto scripts = [&](const std::string& folder) {
        std::vector<UserEntry> entries;
        for (std::size_t i = 0; i < kCommands.size(); ++i)
            entries.push_back(file(
                folder + menuName(i), [=] { return selectionScript(program, i); }, true));
        return entries;
    };
    const auto perCommand = [&](std::string (*name)(std::size_t),
                                std::string (*content)(std::string_view, std::size_t)) {
        Integration integration;
        for (std::size_t i = 0; i < kCommands.size(); ++i) {
            integration.systemFiles.push_back(name(i));
            integration.user.push_back(file(where.dataHome + name(i), [=] { return content(program, i); }));
        }
        return integration;
    };

    std::vector<Integration> all;
    all.push_back({{std::string(kApplicationEntry)}, {}, {file(where.dataHome + std::string(kApplicationEntry), [=] {
                       return applicationEntry(program, withTrailingSeparator(where.programFolder) +
                                                            std::string(kProgramFileName));
                   })}});
    // Dolphin reads service menus of a user only from executable files.
    all.push_back(
        {{std::string(kServiceMenu)},
         {},
         {file(
             where.dataHome + std::string(kServiceMenu), [=] { return dolphinServiceMenu(program); }, true)}});
    all.push_back({{std::string(kNautilusExtension)},
                   {"nautilus/extensions-4/libnautilus-python.so", "nautilus/extensions-3.0/libnautilus-python.so"},
                   scripts(where.dataHome + "nautilus/scripts/")});
    all.push_back(perCommand(nemoActionFile, nemoAction));
    all.push_back(perCommand(fileManagerActionFile, fileManagerAction));
    // Caja reads the file-manager actions only through caja-actions; without it, its scripts.
    all.push_back({{}, {"caja/extensions-2.0/libcaja-actions-menu.so"}, scripts(where.configHome + "caja/scripts/")});
    Integration thunar;
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        thunar.systemFiles.push_back(thunarSendToFile(i));
    const std::string uca = where.configHome + "Thunar/uca.xml";
    thunar.user.push_back({uca, [=] { return withOurThunarActions(where, uca); }, false, true});
    all.push_back(std::move(thunar));
    return all;
}

// A file an earlier setup wrote: it calls folidex-shellext. Anything else of that name is the user's.
bool writtenBySetup(const std::string& path) {
    try {
        return fileExists(path) && readFile(path).find(kShellextFileName) != std::string::npos;
    } catch (const Error&) {
        return false;
    }
}

void removeEntry(const UserEntry& entry, SetupResult& result) {
    try {
        if (entry.sharedFile) {
            if (!fileExists(entry.path))
                return;
            const std::string text = readFile(entry.path);
            const std::string without = withoutOurThunarActions(entry.path, text);
            if (without != text) {
                writeFileAtomic(entry.path, without);
                result.removed.push_back(entry.path);
            }
        } else if (writtenBySetup(entry.path)) {
            if (!removeFile(entry.path))
                throw Error("Cannot remove \"" + entry.path + "\"");
            result.removed.push_back(entry.path);
        }
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
    }
}

void writeEntry(const UserEntry& entry, SetupResult& result) {
    try {
        createDirectories(directoryPart(entry.path));
        const std::string content = entry.content();
        if (entry.executable)
            writeExecutable(entry.path, content);
        else
            writeFileAtomic(entry.path, content);
        result.installed.push_back(entry.path);
    } catch (const std::exception& e) {
        result.problems.push_back(e.what());
    }
}

// The system's application entry names this very program: it was installed for every user.
bool installedForEveryone(const SetupLocations& where) {
    const std::string tryExec =
        "\nTryExec=" + desktopString(withTrailingSeparator(where.programFolder) + std::string(kProgramFileName)) + "\n";
    for (const std::string& folder : where.dataDirs) {
        try {
            const std::string entry = withTrailingSeparator(folder) + std::string(kApplicationEntry);
            if (fileExists(entry) && readFile(entry).find(tryExec) != std::string::npos)
                return true;
        } catch (const Error&) {
        }
    }
    return false;
}

void installFileManagerEntries(const SetupLocations& where, SetupResult& result) {
    removeEntry({where.dataHome + std::string(kOldEntry), {}, false, false}, result);
    // A copy installed for everyone writes nothing into the user's home that its removal would leave
    // behind; one run from its build folder stands in for what the system lacks.
    const bool forEveryone = installedForEveryone(where);
    for (const Integration& integration : integrations(where)) {
        const bool covered = forEveryone || coveredBySystem(where, integration);
        for (const UserEntry& entry : integration.user)
            covered ? removeEntry(entry, result) : writeEntry(entry, result);
    }
}

} // namespace

SetupLocations SetupLocations::forProgramFolder(std::string_view programFolder) {
    SetupLocations where;
    where.programFolder = withTrailingSeparator(programFolder);
    where.dataHome = folderFromEnvironment("XDG_DATA_HOME", ".local/share");
    where.configHome = folderFromEnvironment("XDG_CONFIG_HOME", ".config");
    where.dataDirs = foldersFromEnvironment("XDG_DATA_DIRS", {"/usr/local/share/", "/usr/share/"});
    where.libraryRoots = {"/usr/lib/", "/usr/lib64/", "/usr/local/lib/"};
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
    return !fileExists(where.dataFolder() + std::string(kScriptFileName));
}

SetupResult runFirstRunSetup(const SetupLocations& where) {
    SetupResult result;
    const std::string programFolder = withTrailingSeparator(where.programFolder);
    try {
        // 1. Where the program lives.
        RegistryKey settings = Registry::openKey(RegistryRoot::CurrentUser, kSettingsKey, true);
        settings.writeString(kPathValue, programFolder);

        // 2. The browser script, which also marks the setup as done for this user.
        std::string script;
        for (const std::string& line : browserScriptLines(programFolder, kProgramFileName))
            script += line + "\r\n";
        createDirectories(where.dataFolder());
        result.scriptPath = where.dataFolder() + std::string(kScriptFileName);
        writeFileAtomic(result.scriptPath, script);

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
    if (ownedByAnotherUser(folder))
        return;
    for (const char* name : {"regsvr32.exe", "reg.bat"})
        if (fileExists(folder + name))
            removeFile(folder + name);
}

} // namespace folidex::shellext
