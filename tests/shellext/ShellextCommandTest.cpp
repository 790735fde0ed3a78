/*
 * Tests how selected items become a list file and a started folidex. Some tests call runShellext
 * with a RecordingInvokeHost, or selectedPath directly, and compare the status, the list's text
 * and the messages. Those built on Installed run a copied folidex-shellext as a child process
 * beside a stub program, then read the list file and the record the stub leaves. The record may
 * appear after the child has exited, so they wait for it before comparing. The last test drives
 * PosixInvokeHost::createNew on real files and links.
 */
#include "shellext/ShellextCommand.h"

#include "Spawn.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "shellext/posix/PosixInvokeHost.h"
#include "support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace folidex::shellext;
using folidex::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A host that writes nothing and starts nothing, to look at the arguments' handling alone.
class RecordingInvokeHost : public InvokeHost {
public:
    std::string content;
    std::string started;
    std::string temporaryFolder() override { return "/tmp/"; }
    // Reports success at the first name tried, so the number in the list's name stays 0 in the
    // tests with this host.
    CreateOutcome createNew(const std::string&, std::string_view c) override {
        content = std::string(c);
        return CreateOutcome::Created;
    }
    // With no folder set, the program is taken from fallbackFolder, hence the /usr/bin/folidex the
    // tests expect.
    std::string programFolderSetting() override { return {}; }
    std::string fallbackFolder() override { return "/usr/bin/"; }
    std::string programFileName() override { return "folidex"; }
    char separator() override { return '/'; }
    // The space is added even for an empty list file, so an empty started means that start was not
    // called.
    void start(const std::string& program, const std::string& listFile, const std::string&) override {
        started = program + " " + listFile;
    }
};

// The program's path goes in front because runProgram takes a whole argv. With no runtime folder
// passed, tmp is both TMPDIR and the runtime folder.
int run(const std::string& program, std::vector<std::string> args, const std::string& tmp) {
    args.insert(args.begin(), program);
    return folidex::test::runProgram(args, tmp);
}

// A copy of folidex-shellext with a stand-in folidex beside it that records how it was started.
struct Installed {
    // Must stay before registry, whose initializer calls dir.file; destruction then runs the other
    // way, so the environment is restored before dir goes.
    TempDir dir;
    folidex::test::PrivateRegistry registry{dir.file("registry.reg")};
    std::string shellext, record, tmp;
    Installed() {
        fs::create_directories(dir.file("bin"));
        fs::create_directories(dir.file("tmp"));
        shellext = dir.file("bin/folidex-shellext");
        fs::copy_file(folidex::test::binDir() + "/folidex-shellext", shellext);
        // The stub writes its record beside itself, so this path holds only while the stub stays
        // in bin/.
        record = dir.file("bin/started.txt");
        folidex::test::writeStubProgram(dir.file("bin/"));
        tmp = dir.file("tmp");
    }
    // The stub renames a finished file into place, so a record that exists is complete.
    std::string waitForStart() const { return folidex::test::waitForFile(record); }
};

} // namespace

TEST(ShellextCommand, ArgumentsAreCheckedBeforeAnythingIsWritten) {
    // Each list is wrong in its first argument: absent, out of range, two characters, empty or a
    // letter. A good path after it does not help, and the status is 2, not the 1 that skipped
    // items give.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"3"}, {"3", "/a"}, {"01", "/a"}, {"", "/a"}, {"e", "/a"}}) {
        RecordingInvokeHost host;
        std::ostringstream err;
        EXPECT_EQ(runShellext(args, err, host), 2) << args.size();
        EXPECT_TRUE(host.started.empty());
        EXPECT_NE(err.str().find("Usage"), std::string::npos);
    }
}

TEST(ShellextCommand, RelativePathsBecomeAbsolute) {
    RecordingInvokeHost host;
    std::ostringstream err;
    ASSERT_EQ(runShellext({"1", "/abs/file", "rel/file.txt"}, err, host), 0);
    // The relative path is appended straight to currentDirectory(), so that text has to end in a
    // separator.
    EXPECT_EQ(host.content, "/abs/file\r\n" + folidex::currentDirectory() + "rel/file.txt\r\n");
    EXPECT_EQ(host.started, "/usr/bin/folidex /tmp/1Folidex0.temp");
}

TEST(ShellextCommand, SelectedItemsAsLocalPaths) {
    struct Case {
        std::string argument;
        std::string path; // empty: skipped
        // Part of the expected skipReason. An empty one is found in any text, so for accepted
        // paths it is the last check in the loop that proves no reason was given.
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"/tmp/a b.txt", "/tmp/a b.txt", ""},
        {"rel/x.txt", "/here/rel/x.txt", ""},
        {"file:///tmp/a%20b.txt", "/tmp/a b.txt", ""},
        {"FILE://LocalHost/tmp/%e2%82%ac%25.txt", "/tmp/\xE2\x82\xAC%.txt", ""},
        {"file:/tmp/one%2Fslash", "/tmp/one/slash", ""},
        {"file:///tmp/q.txt?x#y", "/tmp/q.txt", ""},
        {"file://server/share/a.txt", "", "another machine (server)"},
        {"file:///tmp/bad%2", "", "%XX"},
        {"file:///tmp/bad%zz", "", "%XX"},
        {"file:///tmp/nul%00", "", "zero byte"},
        {"file:///tmp/two%0Alines", "", "line break"},
        {"file://", "", "names no file"},
        {"file:relative", "", "absolute"},
        {"sftp://host/a.txt", "", "sftp"},
        {"", "", "empty"},
    };
    for (const Case& c : cases) {
        const SelectedPath s = selectedPath(c.argument, "/here/");
        EXPECT_EQ(s.path, c.path) << c.argument;
        EXPECT_NE(s.skipReason.find(c.reason), std::string::npos) << c.argument << ": " << s.skipReason;
        // Exactly one of path and skipReason is filled.
        EXPECT_EQ(s.skipReason.empty(), !c.path.empty()) << c.argument;
    }
}

TEST(ShellextCommand, SkippedItemsAreNamedAndTheRestHandedOver) {
    RecordingInvokeHost host;
    std::ostringstream err;
    // One skipped item is enough for status 1, though the other two are still handed over and the
    // program starts.
    EXPECT_EQ(runShellext({"2", "file:///tmp/a%20b.txt", "smb://nas/x.pdb", "/b.pdb"}, err, host), 1);
    EXPECT_EQ(host.content, "/tmp/a b.txt\r\n/b.pdb\r\n");
    EXPECT_EQ(host.started, "/usr/bin/folidex /tmp/2Folidex0.temp");
    EXPECT_EQ(err.str(), "folidex-shellext: skipped \"smb://nas/x.pdb\": only local files can be handed over, not "
                         "smb: items\n");

    RecordingInvokeHost nothing;
    std::ostringstream why;
    // Paths that are all skipped start nothing, unlike "0" with no paths, which starts the program
    // without an argument.
    EXPECT_EQ(runShellext({"0", "file://elsewhere/a.txt"}, why, nothing), 1);
    EXPECT_TRUE(nothing.started.empty());
    EXPECT_NE(why.str().find("nothing to hand over"), std::string::npos);
}

TEST(ShellextCommand, ThreeFilesGiveAListFileAndAStartedProgram) {
    Installed inst;
    const std::vector<std::string> files{"/books/one.txt", "/books/two words.htm", "/books/it's \"three\".txt"};
    ASSERT_EQ(run(inst.shellext, {"0", files[0], files[1], files[2]}, inst.tmp), 0);
    const std::string list = inst.tmp + "/0Folidex0.temp";
    ASSERT_TRUE(folidex::test::exists(list));
    EXPECT_EQ(folidex::test::readAll(list), "/books/one.txt\r\n/books/two words.htm\r\n/books/it's \"three\".txt\r\n");
    // The program gets the list file as its one argument (no shell, so no quoting), in the temp folder.
    EXPECT_EQ(inst.waitForStart(), inst.tmp + "\n1\n" + list + "\n");
    struct stat st {};
    ASSERT_EQ(stat(list.c_str(), &st), 0);
    // The mask keeps the group and other bits: mode 0600 gives 0 and passes, 0640 would leave
    // 0040.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the list of the user's files is the user's alone";

    // The program has not taken the first list yet: the second goes under the next number.
    fs::remove(inst.record);
    // The first argument is now 1, so 0Folidex0.temp is not in the way and the number begins at 0
    // again; only the repeated call below finds its name taken.
    ASSERT_EQ(run(inst.shellext, {"1", "/books"}, inst.tmp), 0);
    EXPECT_EQ(inst.waitForStart(), inst.tmp + "\n1\n" + inst.tmp + "/1Folidex0.temp\n");
    // With the old record still there, waitForStart would return the previous start's text at
    // once.
    fs::remove(inst.record);
    ASSERT_EQ(run(inst.shellext, {"1", "/books"}, inst.tmp), 0);
    EXPECT_EQ(inst.waitForStart(), inst.tmp + "\n1\n" + inst.tmp + "/1Folidex1.temp\n");
}

TEST(ShellextCommand, NoPathsStartsTheProgramWithoutArgument) {
    Installed inst;
    ASSERT_EQ(run(inst.shellext, {"0"}, inst.tmp), 0);
    EXPECT_EQ(inst.waitForStart(), inst.tmp + "\n0\n");
    EXPECT_TRUE(fs::is_empty(inst.tmp));
}

TEST(ShellextCommand, NothingStartsWhenTheListFileCannotBeWritten) {
    Installed inst;
    EXPECT_EQ(run(inst.shellext, {"0", "/books/one.txt"}, inst.dir.file("no-such-folder")), 1);
    // A start that must not happen cannot be waited for, so a wrong one gets 100 ms to leave its
    // record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(folidex::test::exists(inst.record));
}

TEST(ShellextCommand, MissingProgramIsReportedAndTheListStays) {
    Installed inst;
    fs::remove(inst.dir.file("bin/folidex"));
    EXPECT_EQ(run(inst.shellext, {"0", "/books/one.txt"}, inst.tmp), 1);
    // The list is written before the program is started, so a failed start leaves it behind.
    EXPECT_TRUE(folidex::test::exists(inst.tmp + "/0Folidex0.temp"));
}

TEST(ShellextCommand, ProgramIsFoundThroughPathSetting) {
    Installed inst;
    // The program moved elsewhere; "Path" names its folder (without a trailing separator here).
    TempDir elsewhere;
    fs::rename(inst.dir.file("bin/folidex"), elsewhere.file("folidex"));
    // Goes into the registry file named by FOLIDEX_REGISTRY, which the child inherits and so reads
    // the same setting.
    auto key = folidex::Registry::openKey(folidex::RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true);
    key.writeString("Path", elsewhere.path().substr(0, elsewhere.path().size() - 1));
    const int code = run(inst.shellext, {"0", "/books/one.txt"}, inst.tmp);
    // Comes before the assertion because a failing ASSERT_EQ leaves the test at once.
    key.deleteValue("Path");
    ASSERT_EQ(code, 0);
    const std::string record = elsewhere.file("started.txt");
    EXPECT_EQ(folidex::test::waitForFile(record), inst.tmp + "\n1\n" + inst.tmp + "/0Folidex0.temp\n");
}

// The list goes into the user's own runtime folder: names that another user takes in the shared
// temporary folder (all of them, or links planted under them) neither block it nor lead it elsewhere.
TEST(ShellextCommand, TheListGoesIntoTheUsersOwnRuntimeFolder) {
    Installed inst;
    const std::string runtime = inst.dir.file("run");
    // runProgram sets mode 0700 only when no runtime folder is passed, so the test does it here.
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    folidex::test::writeAll(inst.tmp + "/0Folidex0.temp", "another user's");
    ASSERT_EQ(folidex::test::runProgram({inst.shellext, "0", "/books/one.txt"}, inst.tmp, {}, runtime), 0);
    EXPECT_EQ(inst.waitForStart(), runtime + "\n1\n" + runtime + "/0Folidex0.temp\n");
    EXPECT_EQ(folidex::test::readAll(runtime + "/0Folidex0.temp"), "/books/one.txt\r\n");
    EXPECT_EQ(folidex::test::readAll(inst.tmp + "/0Folidex0.temp"), "another user's");
}

TEST(PosixInvokeHost, PlantedLinkIsSkippedNotFollowed) {
    TempDir dir;
    const std::string target = dir.file("victim.txt");
    folidex::test::writeAll(target, "keep");
    fs::create_symlink(target, dir.file("0Folidex0.temp"));
    fs::create_symlink(dir.file("nowhere"), dir.file("0Folidex1.temp")); // dangling
    PosixInvokeHost host;
    // A link counts as a taken name whether or not its target exists.
    EXPECT_EQ(host.createNew(dir.file("0Folidex0.temp"), "x\r\n"), CreateOutcome::Exists);
    EXPECT_EQ(host.createNew(dir.file("0Folidex1.temp"), "x\r\n"), CreateOutcome::Exists);
    // Creating through the dangling link would have made this file.
    EXPECT_FALSE(folidex::test::exists(dir.file("nowhere")));
    EXPECT_EQ(folidex::test::readAll(target), "keep");
    EXPECT_EQ(host.createNew(dir.file("0Folidex2.temp"), "x\r\n"), CreateOutcome::Created);
    EXPECT_EQ(folidex::test::readAll(dir.file("0Folidex2.temp")), "x\r\n");
}
