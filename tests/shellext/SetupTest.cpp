#include "shellext/Setup.h"

#include "Spawn.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace folidex::shellext;
using folidex::Registry;
using folidex::RegistryRoot;
using folidex::test::exists;
using folidex::test::readAll;
using folidex::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A user's home with the program installed in a folder whose name needs quoting everywhere.
struct Machine {
    TempDir dir;
    folidex::test::PrivateRegistry registry{dir.file("registry.reg")};
    SetupLocations where;
    std::string tmp;
    explicit Machine(std::string_view programFolderName = "prog dir $HOME `x` 'q' \"d\" 100%/", bool install = true) {
        where.programFolder = dir.file(programFolderName);
        where.dataHome = dir.file("data/");
        where.configHome = dir.file("config/");
        where.dataDirs = {dir.file("system/share/")};
        where.libraryRoots = {dir.file("system/lib/")};
        tmp = dir.file("tmp/");
        fs::create_directories(tmp);
        if (install) {
            fs::create_directories(where.programFolder);
            fs::copy_file(folidex::test::binDir() + "/folidex-shellext", where.shellextProgram());
            folidex::test::writeStubProgram(where.programFolder);
        }
    }
    std::string started() const { return folidex::test::waitForFile(where.programFolder + "started.txt"); }
    std::string tmpNoSlash() const { return tmp.substr(0, tmp.size() - 1); } // as $PWD shows it
    std::vector<std::string> books() const {
        return {dir.write("books/one.txt", "1"), dir.write("books/two words.txt", "2"),
                dir.write("books/it's $3.htm", "3")};
    }
};

std::string readRegistry(std::string_view key, std::string_view name) {
    return Registry::openKey(RegistryRoot::CurrentUser, key).readString(name).text;
}

// The value of key in the group of a desktop-entry file, with the string escapes undone.
std::string desktopValue(const std::string& file, const std::string& group, const std::string& key) {
    const std::string text = readAll(file);
    const std::size_t at = text.find("[" + group + "]");
    const std::size_t line = text.find("\n" + key + "=", at);
    if (at == std::string::npos || line == std::string::npos)
        return {};
    const std::size_t start = line + key.size() + 2;
    const std::string raw = text.substr(start, text.find('\n', start) - start);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char c = raw[++i];
            value.push_back(c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c);
        } else {
            value.push_back(raw[i]);
        }
    }
    return value;
}

// An Exec value as a desktop launcher splits it, %F replaced by files.
std::vector<std::string> execArguments(const std::string& exec, const std::vector<std::string>& files) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '\\' && i + 1 < exec.size())
                current.push_back(exec[++i]);
            else if (c == '"')
                inQuotes = false;
            else
                current.push_back(c);
        } else if (c == '"') {
            inQuotes = any = true;
        } else if (c == ' ') {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current.push_back(c);
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    std::vector<std::string> expanded;
    for (std::string& a : args) {
        if (a == "%F") {
            expanded.insert(expanded.end(), files.begin(), files.end());
            continue;
        }
        for (std::size_t p = a.find("%%"); p != std::string::npos; p = a.find("%%", p + 1))
            a.erase(p, 1);
        expanded.push_back(a);
    }
    return expanded;
}

std::string xmlUnescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + 1))
            text.replace(p, std::string_view(from).size(), to);
    return text;
}

bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

// How a file manager turns an entry into a command: a desktop-entry Exec, a command line it splits
// like a shell after putting the quoted paths in place of %F, or a script given the paths.
enum class Form { DesktopExec, ShellExec, Script };
struct EntryCommand {
    std::string file;
    std::string group;
    Form form;
    char verb;
};

std::vector<std::string> commandLine(const EntryCommand& e, const std::vector<std::string>& files) {
    if (e.form == Form::Script) {
        std::vector<std::string> argv{e.file};
        argv.insert(argv.end(), files.begin(), files.end());
        return argv;
    }
    const std::string exec = desktopValue(e.file, e.group, "Exec");
    if (e.form == Form::DesktopExec)
        return execArguments(exec, files);
    std::string command;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec.compare(i, 2, "%F") == 0) {
            for (const auto& f : files)
                command += (f == files.front() ? "" : " ") + shellArgument(f);
            ++i;
        } else {
            command.push_back(exec[i]);
            if (exec.compare(i, 2, "%%") == 0)
                ++i;
        }
    }
    return {"/bin/sh", "-c", command};
}

// Runs each entry's command on the three books: each must hand them over under its verb and start
// the program beside folidex-shellext.
void expectEachHandsOver(const std::vector<EntryCommand>& entries, const std::vector<std::string>& files,
                         const std::string& tmp, const std::string& programFolder) {
    for (const EntryCommand& e : entries) {
        const auto argv = commandLine(e, files);
        ASSERT_EQ(folidex::test::runProgram(argv, tmp), 0) << e.file;
        const std::string list = tmp + e.verb + "Folidex0.temp";
        EXPECT_EQ(readAll(list), files[0] + "\r\n" + files[1] + "\r\n" + files[2] + "\r\n") << e.file;
        EXPECT_EQ(folidex::test::waitForFile(programFolder + "started.txt"),
                  tmp.substr(0, tmp.size() - 1) + "\n1\n" + list + "\n")
            << e.file;
        fs::remove(list);
        fs::remove(programFolder + "started.txt");
    }
}

} // namespace

TEST(Setup, BrowserScriptLines) {
    const auto lines = browserScriptLines("C:\\Tools\\", "Folidex.exe");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "<script>var parentwin = external.menuArguments;");
    EXPECT_EQ(lines[2], "if (el.tagName == \"AREA\" || el.tagName == \"INPUT\") {");
    EXPECT_EQ(lines[3], "doc.execCommand('Copy');} else {var searchtext = doc.selection.createRange().text");
    EXPECT_EQ(lines[4], "if (searchtext == \"\")");
    EXPECT_EQ(lines[8], "doc.execCommand('Unselect');}");
    EXPECT_EQ(lines[9], "var wsh = new ActiveXObject('WScript.Shell');");
    EXPECT_EQ(lines[10], "if (wsh)");
    EXPECT_EQ(lines[11], "wsh.Run('\"C:\\\\Tools\\\\Folidex.exe\"\"Q\"');}</script>");
}

TEST(Setup, BrowserScriptFolderCannotBreakOutOfItsString) {
    const auto lines = browserScriptLines("/opt/it's \"x\" </script>\n/", "folidex");
    EXPECT_EQ(lines[11], "wsh.Run('\"/opt/it\\'s \\x22x\\x22 \\x3C/script\\x3E\\x0A/folidex\"\"Q\"');}</script>");
}

TEST(Setup, MenuTextsWithoutAccessKey) {
    EXPECT_EQ(withoutAccessKey("Convert to Palm e-&Book"), "Convert to Palm e-Book");
    EXPECT_EQ(withoutAccessKey("Convert to Palm &PDB"), "Convert to Palm PDB");
    EXPECT_EQ(withoutAccessKey("Save && &Quit"), "Save & Quit");
}

TEST(Setup, FirstRunWritesPathScriptBrowserEntryAndFileManagerEntries) {
    Machine m;
    ASSERT_TRUE(setupNeeded(m.where));
    const SetupResult r = runFirstRunSetup(m.where);
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();

    EXPECT_EQ(readRegistry("\\Software\\Orvanta\\Folidex", "Path"), m.where.programFolder);
    const std::string script = m.where.dataHome + "folidex/Folidex.htm";
    EXPECT_EQ(r.scriptPath, script);
    EXPECT_EQ(readRegistry(kBrowserEntryKey, ""), script);
    const std::string text = readAll(script);
    EXPECT_EQ(text.substr(0, 49), "<script>var parentwin = external.menuArguments;\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    EXPECT_EQ(text.find("\n", text.size() - 1), text.size() - 1);
    EXPECT_FALSE(setupNeeded(m.where));

    const std::vector<std::string> entries{
        m.where.dataHome + "applications/folidex.desktop",
        m.where.dataHome + "kio/servicemenus/folidex-shellext.desktop",
        m.where.dataHome + "nautilus/scripts/Convert to Palm e-Book",
        m.where.dataHome + "nautilus/scripts/Convert to Palm PDB",
        m.where.dataHome + "nemo/actions/folidex-ebook.nemo_action",
        m.where.dataHome + "nemo/actions/folidex-pdb.nemo_action",
        m.where.dataHome + "file-manager/actions/folidex-ebook.desktop",
        m.where.dataHome + "file-manager/actions/folidex-pdb.desktop",
        m.where.configHome + "caja/scripts/Convert to Palm e-Book",
        m.where.configHome + "caja/scripts/Convert to Palm PDB",
        m.where.configHome + "Thunar/uca.xml",
    };
    EXPECT_EQ(r.installed, entries);
    EXPECT_TRUE(executable(entries[1])) << "Dolphin ignores service menus that are not executable";
    EXPECT_TRUE(executable(entries[2]) && executable(entries[3]) && executable(entries[8]));
    EXPECT_EQ(desktopValue(entries[1], "Desktop Action folidexEbook", "Name"), "Convert to Palm e-Book");
    EXPECT_EQ(desktopValue(entries[4], "Nemo Action", "Name"), "Convert to Palm e-Book");
    EXPECT_EQ(desktopValue(entries[7], "Desktop Entry", "Name"), "Convert to Palm PDB");
    EXPECT_EQ(desktopValue(entries[0], "Desktop Entry", "TryExec"), m.where.programFolder + "folidex");
}

TEST(Setup, EveryEntryForOneUserHandsTheSelectionOver) {
    Machine m;
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    const std::string& data = m.where.dataHome;
    const std::string& config = m.where.configHome;
    expectEachHandsOver(
        {
            {data + "applications/folidex.desktop", "Desktop Entry", Form::DesktopExec, '2'},
            {data + "kio/servicemenus/folidex-shellext.desktop", "Desktop Action folidexEbook", Form::DesktopExec, '0'},
            {data + "kio/servicemenus/folidex-shellext.desktop", "Desktop Action folidexPdb", Form::DesktopExec, '1'},
            {data + "nautilus/scripts/Convert to Palm e-Book", "", Form::Script, '0'},
            {data + "nemo/actions/folidex-ebook.nemo_action", "Nemo Action", Form::ShellExec, '0'},
            {data + "nemo/actions/folidex-pdb.nemo_action", "Nemo Action", Form::ShellExec, '1'},
            {data + "file-manager/actions/folidex-ebook.desktop", "X-Action-Profile folidex", Form::ShellExec, '0'},
            {data + "file-manager/actions/folidex-pdb.desktop", "X-Action-Profile folidex", Form::ShellExec, '1'},
            {config + "caja/scripts/Convert to Palm PDB", "", Form::Script, '1'},
        },
        m.books(), m.tmp, m.where.programFolder);
}

TEST(Setup, SystemEntriesReplaceTheUsersOwnAndAreNotWrittenTwice) {
    Machine m;
    const std::string uca =
        m.dir.write("config/Thunar/uca.xml", "<?xml version=\"1.0\"?>\n<actions>\n<action>\n"
                                             "\t<unique-id>1234-1</unique-id>\n</action>\n</actions>\n");
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    const std::string mine = m.dir.write("data/applications/other.desktop", "[Desktop Entry]\n");
    // The package is installed since: its files in a system data folder, and both file-manager loaders.
    for (const auto& file : systemDesktopFiles("/usr/bin"))
        m.dir.write("system/share/" + file.path, file.content);
    m.dir.write("system/lib/x86_64-linux-gnu/nautilus/extensions-4/libnautilus-python.so", "");
    m.dir.write("system/lib/x86_64-linux-gnu/caja/extensions-2.0/libcaja-actions-menu.so", "");

    const SetupResult r = runFirstRunSetup(m.where);
    ASSERT_TRUE(r.completed);
    EXPECT_TRUE(r.installed.empty()) << r.installed.front();
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    EXPECT_EQ(r.removed.size(), 11u);
    for (const std::string& path : r.removed) {
        if (path != uca) {
            EXPECT_FALSE(exists(path)) << path;
        }
    }
    EXPECT_EQ(readAll(uca).find("folidex"), std::string::npos);
    EXPECT_NE(readAll(uca).find("<unique-id>1234-1</unique-id>"), std::string::npos);
    EXPECT_TRUE(exists(mine));
}

TEST(Setup, NautilusExtensionWithoutItsLoaderLeavesTheScripts) {
    Machine m;
    m.dir.write("system/share/" + std::string(kNautilusExtension), "#");
    const SetupResult r = runFirstRunSetup(m.where);
    EXPECT_TRUE(exists(m.where.dataHome + "nautilus/scripts/Convert to Palm PDB"));
    m.dir.write("system/lib/nautilus/extensions-4/libnautilus-python.so", "");
    runFirstRunSetup(m.where);
    EXPECT_FALSE(exists(m.where.dataHome + "nautilus/scripts/Convert to Palm PDB"));
}

TEST(Setup, SystemEntriesNameTheInstalledProgramsAndHandOver) {
    Machine m;
    const std::string share = m.dir.file("share/");
    for (const auto& file : systemDesktopFiles(m.where.programFolder))
        m.dir.write("share/" + file.path, file.content);
    expectEachHandsOver(
        {
            {share + "applications/folidex.desktop", "Desktop Entry", Form::DesktopExec, '2'},
            {share + "kio/servicemenus/folidex-shellext.desktop", "Desktop Action folidexPdb", Form::DesktopExec, '1'},
            {share + "nemo/actions/folidex-pdb.nemo_action", "Nemo Action", Form::ShellExec, '1'},
            {share + "file-manager/actions/folidex-ebook.desktop", "X-Action-Profile folidex", Form::ShellExec, '0'},
            {share + "Thunar/sendto/folidex-ebook.desktop", "Desktop Entry", Form::DesktopExec, '0'},
            {share + "Thunar/sendto/folidex-pdb.desktop", "Desktop Entry", Form::DesktopExec, '1'},
        },
        m.books(), m.tmp, m.where.programFolder);
    EXPECT_EQ(desktopValue(share + "applications/folidex.desktop", "Desktop Entry", "TryExec"),
              m.where.programFolder + "folidex");
}

TEST(Setup, NautilusExtensionHandsLocalSelectionsOver) {
    // The extension runs against a stand-in for Nautilus's Python module.
    Machine m;
    const std::string share = m.dir.file("share/");
    for (const auto& file : systemDesktopFiles(m.where.programFolder))
        m.dir.write("share/" + file.path, file.content);
    m.dir.write("py/gi/__init__.py", "");
    m.dir.write("py/gi/repository.py", "class GObject:\n    class GObject: pass\n"
                                       "class Nautilus:\n    class MenuProvider: pass\n"
                                       "    class MenuItem:\n"
                                       "        def __init__(self, **kw): self.kw = kw\n"
                                       "        def connect(self, signal, f, *a): self.run = lambda: f(self, *a)\n");
    m.dir.write("py/drive.py",
                "import sys, runpy, types, time\n"
                "ext = types.SimpleNamespace(**runpy.run_path(sys.argv[1]))\n"
                "class F:\n"
                "    def __init__(self, uri): self.uri = uri\n"
                "    def get_uri(self): return self.uri\n"
                "    def get_uri_scheme(self): return self.uri.split(':')[0]\n"
                "menu = ext.FolidexMenu()\n"
                "assert menu.get_file_items([F('sftp://h/x')]) == []\n"
                "items = menu.get_file_items(None, [F('file:///books/a%20b.txt')])\n"
                "assert [i.kw['label'] for i in items] == ['Convert to Palm e-Book', 'Convert to Palm PDB']\n"
                "items[1].run()\n");
    if (folidex::test::runProgram({"/usr/bin/python3", "-c", ""}, m.tmp) != 0)
        GTEST_SKIP() << "no python3";
    ASSERT_EQ(folidex::test::runProgram({"/usr/bin/env", "PYTHONPATH=" + m.dir.file("py"), "/usr/bin/python3",
                                         m.dir.file("py/drive.py"), share + std::string(kNautilusExtension)},
                                        m.tmp),
              0);
    EXPECT_EQ(m.started(), m.tmpNoSlash() + "\n1\n" + m.tmp + "1Folidex0.temp\n");
    EXPECT_EQ(readAll(m.tmp + "1Folidex0.temp"), "/books/a b.txt\r\n");
}

TEST(Setup, NautilusScriptTakesRelativeSelection) {
    Machine m;
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    const auto files = m.books();
    const std::string folder = m.dir.file("books");
    ASSERT_EQ(folidex::test::runProgram({m.where.dataHome + "nautilus/scripts/Convert to Palm PDB", "one.txt",
                                         "two words.txt", "it's $3.htm"},
                                        m.tmp, folder),
              0);
    EXPECT_EQ(readAll(m.tmp + "1Folidex0.temp"), files[0] + "\r\n" + files[1] + "\r\n" + files[2] + "\r\n");
    EXPECT_EQ(m.started(), m.tmpNoSlash() + "\n1\n" + m.tmp + "1Folidex0.temp\n");
}

TEST(Setup, ThunarActionCommandRuns) {
    Machine m;
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    const auto files = m.books();
    const std::string xml = readAll(m.where.configHome + "Thunar/uca.xml");
    const std::size_t id = xml.find("<unique-id>folidex-shellext-0</unique-id>");
    ASSERT_NE(id, std::string::npos);
    const std::size_t from = xml.find("<command>", id) + 9;
    std::string command = xmlUnescape(xml.substr(from, xml.find("</command>", from) - from));
    // Thunar puts the selection in place of %F, each path quoted for the shell.
    std::string selection;
    for (const auto& f : files) {
        if (!selection.empty())
            selection += ' ';
        selection += shellArgument(f);
    }
    command.replace(command.find("%F"), 2, selection);
    ASSERT_EQ(folidex::test::runProgram({"/bin/sh", "-c", command}, m.tmp), 0) << command;
    EXPECT_EQ(readAll(m.tmp + "0Folidex0.temp"), files[0] + "\r\n" + files[1] + "\r\n" + files[2] + "\r\n");
    m.started();
}

TEST(Setup, ThunarKeepsTheUsersActionsAndOursOnce) {
    Machine m;
    const std::string mine = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n"
                             "\t<name>Open Terminal Here</name>\n\t<unique-id>1234-1</unique-id>\n"
                             "\t<command>exo-open --launch TerminalEmulator</command>\n</action>\n</actions>\n";
    const std::string uca = m.dir.write("config/Thunar/uca.xml", mine);
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    const std::string once = readAll(uca);
    EXPECT_NE(once.find("<name>Open Terminal Here</name>"), std::string::npos);
    EXPECT_NE(once.find("<unique-id>folidex-shellext-1</unique-id>"), std::string::npos);

    // "S" again: everything is written once more with the same content.
    ASSERT_TRUE(runFirstRunSetup(m.where).completed);
    EXPECT_EQ(readAll(uca), once);
}

TEST(Setup, DamagedThunarFileIsLeftAloneAndTheRestGoesIn) {
    Machine m;
    const std::string uca = m.dir.write("config/Thunar/uca.xml", "not xml at all");
    const SetupResult r = runFirstRunSetup(m.where);
    ASSERT_TRUE(r.completed);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_NE(r.problems[0].find(uca), std::string::npos);
    EXPECT_EQ(r.installed.size(), 10u);
    EXPECT_EQ(readAll(uca), "not xml at all");
}

// The files below a folder, as paths relative to it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Setup, ASharedReadOnlyProgramFolderSetsUpEachUserOnce) {
    Machine alice;
    // An earlier setup's mark beside the program names nobody's setup as done.
    alice.dir.write("prog dir $HOME `x` 'q' \"d\" 100%/Folidex.htm", "<script>");
    fs::permissions(alice.where.programFolder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> programFiles = filesBelow(alice.where.programFolder);

    ASSERT_TRUE(setupNeeded(alice.where));
    SetupResult r = runFirstRunSetup(alice.where);
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_EQ(r.scriptPath, alice.where.dataHome + "folidex/Folidex.htm");
    EXPECT_EQ(r.installed.size(), 11u);
    EXPECT_FALSE(setupNeeded(alice.where)) << "the setup would run again at every start";

    // Bob: another home and another registry, the same programs.
    SetupLocations bob = alice.where;
    bob.dataHome = alice.dir.file("bob/data/");
    bob.configHome = alice.dir.file("bob/config/");
    {
        const folidex::test::ScopedEnv bobsRegistry("FOLIDEX_REGISTRY", alice.dir.file("bob/registry.reg"));
        EXPECT_TRUE(setupNeeded(bob)) << "Alice's setup is not Bob's";
        r = runFirstRunSetup(bob);
        ASSERT_TRUE(r.completed) << r.error;
        EXPECT_EQ(r.scriptPath, bob.dataHome + "folidex/Folidex.htm");
        EXPECT_EQ(readRegistry(kBrowserEntryKey, ""), r.scriptPath);
        EXPECT_EQ(readRegistry("Software\\Orvanta\\Folidex", "Path"), alice.where.programFolder);
        ASSERT_EQ(r.installed.size(), 11u);
        EXPECT_EQ(r.installed[1], bob.dataHome + "kio/servicemenus/folidex-shellext.desktop");
        EXPECT_FALSE(setupNeeded(bob));
    }
    EXPECT_FALSE(setupNeeded(alice.where));
    EXPECT_EQ(filesBelow(alice.where.programFolder), programFiles) << "the program folder was written";
    setupCleanup(alice.where.programFolder);
    EXPECT_EQ(filesBelow(alice.where.programFolder), programFiles);
    fs::permissions(alice.where.programFolder, fs::perms::owner_write, fs::perm_options::add);
}

TEST(Setup, AnInstallForEveryoneKeepsItsFolderAsInstalled) {
    Machine m;
    for (const auto& file : systemDesktopFiles(m.where.programFolder))
        m.dir.write("system/share/" + file.path, file.content);
    const SetupResult r = runFirstRunSetup(m.where);
    ASSERT_TRUE(r.completed) << r.error;
    EXPECT_EQ(r.scriptPath, m.where.dataHome + "folidex/Folidex.htm");
    EXPECT_FALSE(exists(m.where.programFolder + "Folidex.htm"));
    EXPECT_FALSE(setupNeeded(m.where));
    EXPECT_TRUE(r.installed.empty()) << "not even the scripts of file managers without their extension loader";
}

TEST(Setup, NothingWritableEndsTheSetupBeforeTheBrowserEntry) {
    Machine m("blocker/bin/", false);
    m.dir.write("blocker", "file");
    m.where.dataHome = m.dir.file("blocker/data/");
    const SetupResult r = runFirstRunSetup(m.where);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(readRegistry(kBrowserEntryKey, "").empty());
    EXPECT_TRUE(r.installed.empty());
    EXPECT_TRUE(setupNeeded(m.where)) << "runs again at the next start";
}

TEST(Setup, ARegistryThatCannotBeWrittenSaysWhy) {
    Machine m;
    m.dir.write("blocker", "a file, not a folder");
    const folidex::test::ScopedEnv unusable("FOLIDEX_REGISTRY", m.dir.file("blocker/registry.reg"));
    const SetupResult r = runFirstRunSetup(m.where);
    EXPECT_FALSE(r.completed);
    EXPECT_NE(r.error.find("\"Path\""), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(m.dir.file("blocker")), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(std::strerror(ENOTDIR)), std::string::npos) << r.error;
}

TEST(Setup, CleanupRemovesRegistrationLeftoversOnly) {
    TempDir dir;
    dir.write("reg.bat", "regsvr32.exe Folidex.dll /s\r\n");
    dir.write("regsvr32.exe", "MZ");
    dir.write("Folidex.htm", "<script>");
    setupCleanup(dir.path());
    EXPECT_FALSE(exists(dir.file("reg.bat")));
    EXPECT_FALSE(exists(dir.file("regsvr32.exe")));
    EXPECT_TRUE(exists(dir.file("Folidex.htm")));
    setupCleanup(dir.path()); // nothing left to remove: no harm
}

TEST(Setup, CleanupLeavesAnotherUsersFolderAlone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    TempDir dir;
    dir.write("reg.bat", "regsvr32.exe Folidex.dll /s\r\n");
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    setupCleanup(dir.path());
    EXPECT_TRUE(exists(dir.file("reg.bat")));
    ASSERT_EQ(::chown(dir.path().c_str(), 0, 0), 0);
}

TEST(Setup, LocationsFromTheEnvironment) {
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const std::string saved = oldData ? oldData : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const SetupLocations where = SetupLocations::forProgramFolder("/usr/bin");
    EXPECT_EQ(where.programFolder, "/usr/bin/");
    EXPECT_EQ(where.dataHome, "/x/data/");
    EXPECT_EQ(where.dataFolder(), "/x/data/folidex/");
    EXPECT_EQ(where.configHome, std::string(std::getenv("HOME")) + "/.config/");
    EXPECT_EQ(where.shellextProgram(), "/usr/bin/folidex-shellext");
    oldData ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
}
