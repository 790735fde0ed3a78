/*
 * Exercises the shell menu logic without a shell: which flags give the two commands, how help text
 * is copied out, how a verb becomes a command offset, and how invoking writes a list file and
 * starts the program. The plain functions get literal inputs and are compared with literal
 * results. invokeCommand gets a FakeHost, which keeps created files and starts in memory for the
 * test to look at afterwards. Calls on one host build on each other: a list file made by one
 * invocation is still there for the next.
 */
#include "shellext/ContextMenu.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace folidex::shellext;

namespace {

// A system that remembers what was created and started; names listed in taken already exist.
class FakeHost : public InvokeHost {
public:
    // Kept apart from created, so that a test can set up collisions and still assert that nothing
    // new was written.
    std::set<std::string> taken;
    // Full path to the exact content handed to createNew.
    std::map<std::string, std::string> created;
    // Empty stands for a missing setting; the program is then expected in ownFolder.
    std::string pathSetting;
    std::string ownFolder = "/opt/folidex/bin/";
    bool failCreate = false;
    struct Start {
        std::string program, listFile, workDirectory;
    };
    // One element per start, in call order, so starts[1] belongs to the second invocation that got
    // that far.
    std::vector<Start> starts;

    std::string temporaryFolder() override { return "/tmp/"; }
    // The name is checked before failCreate, so a taken name reports Exists even on a host that
    // cannot write. A caller that counts upwards on Exists still ends there, because the first
    // free name returns Failed.
    CreateOutcome createNew(const std::string& path, std::string_view content) override {
        if (taken.count(path) || created.count(path))
            return CreateOutcome::Exists;
        if (failCreate)
            return CreateOutcome::Failed;
        created[path] = std::string(content);
        return CreateOutcome::Created;
    }
    std::string programFolderSetting() override { return pathSetting; }
    std::string fallbackFolder() override { return ownFolder; }
    std::string programFileName() override { return "folidex"; }
    char separator() override { return '/'; }
    // Nothing runs here, so nobody reads or deletes the list file and its number stays in use for
    // later calls.
    void start(const std::string& program, const std::string& listFile, const std::string& workDirectory) override {
        starts.push_back({program, listFile, workDirectory});
    }
};

} // namespace

// The explore flag wins: kCmfDefaultOnly alone gives 0 items, but together with kCmfExplore it
// gives 2. Without it, any one of the default-only, verbs-only and no-verbs flags drops both
// commands. Bits outside these are ignored, so 0x102 gives 0 for its 0x2 bit and not for its 0x100
// bit.
TEST(ContextMenu, FlagsDecideWhetherBothCommandsAreAdded) {
    struct Case {
        unsigned flags;
        unsigned items;
    } cases[] = {
        {kCmfNormal, 2},
        {kCmfDefaultOnly, 0},
        {kCmfVerbsOnly, 0},
        {kCmfNoVerbs, 0},
        {kCmfExplore, 2},
        {kCmfExplore | kCmfDefaultOnly, 2},
        {kCmfExplore | kCmfNoVerbs, 2},
        {0x10, 2},  // CMF_NODEFAULT and higher flags leave a normal menu normal
        {0x100, 2}, // CMF_EXTENDEDVERBS
        {0x102, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuItemCount(c.flags), c.items) << "flags 0x" << std::hex << c.flags;
}

TEST(ContextMenu, CommandTexts) {
    EXPECT_EQ(kCommands[0].menuText, "Convert to Palm e-&Book");
    EXPECT_EQ(kCommands[1].menuText, "Convert to Palm &PDB");
    // The digit begins the list file's name and keeps the two commands' files apart, as in
    // 0Folidex0.temp and 1Folidex0.temp.
    EXPECT_EQ(kCommands[0].verbDigit, '0');
    EXPECT_EQ(kCommands[1].verbDigit, '1');
}

TEST(ContextMenu, HelpTextOnlyForAnsiHelpOfTheTwoCommands) {
    char buffer[100];
    // Offset 0 and the buffer are both valid here, so the refusal can come from the type alone.
    for (unsigned type : {kGcsVerbA, kGcsHelpTextW, 2u, 4u}) {
        // Filled again for each type, so that a stray write is seen with the type that caused it.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(commandHelpText(0, type, buffer, sizeof buffer), Result::InvalidArg) << type;
        EXPECT_EQ(buffer[0], 'x') << "nothing written for type " << type;
    }
    EXPECT_EQ(commandHelpText(2, kGcsHelpTextA, buffer, sizeof buffer), Result::InvalidArg);
    // The low 16 bits of 0x10000 are zero: an offset cut to 16 bits would pass for the first
    // command.
    EXPECT_EQ(commandHelpText(0x10000, kGcsHelpTextA, buffer, sizeof buffer), Result::InvalidArg);

    ASSERT_EQ(commandHelpText(0, kGcsHelpTextA, buffer, sizeof buffer), Result::Ok);
    EXPECT_STREQ(buffer, "Convert files to Palm e-Book");
    ASSERT_EQ(commandHelpText(1, kGcsHelpTextA, buffer, sizeof buffer), Result::Ok);
    EXPECT_STREQ(buffer, "Convert files / directory to Palm PDB for store");
}

TEST(ContextMenu, HelpTextIsCutToTheBuffer) {
    char buffer[16];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    ASSERT_EQ(commandHelpText(0, kGcsHelpTextA, buffer, 10), Result::Ok);
    // The length is given on both sides because the text holds a zero in the middle; without it
    // the comparison would stop there and miss the byte behind it.
    EXPECT_EQ(std::string(buffer, 11), std::string("Convert f\0x", 11)); // nine characters, zero, untouched

    // A size of 1 has room for the zero alone, which still counts as success.
    ASSERT_EQ(commandHelpText(1, kGcsHelpTextA, buffer, 1), Result::Ok);
    EXPECT_EQ(buffer[0], '\0');

    // No room even for the terminating zero: nothing may be written.
    buffer[0] = 'x';
    EXPECT_EQ(commandHelpText(0, kGcsHelpTextA, buffer, 0), Result::InvalidArg);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(commandHelpText(0, kGcsHelpTextA, nullptr, 10), Result::InvalidArg);

    // Exactly the text's length plus the zero fits whole.
    char exact[29];
    // The text has 28 characters, so 29 bytes hold it with its zero; with 28 the final k would be
    // cut.
    ASSERT_EQ(commandHelpText(0, kGcsHelpTextA, exact, sizeof exact), Result::Ok);
    EXPECT_STREQ(exact, "Convert files to Palm e-Book");
}

// A verb is either a small offset or the address of a string. Up to 0xFFFF it is an offset, and
// one past the two commands is InvalidArg. From 0x10000 on it is taken as a string, which is
// answered with Fail without being matched against any name.
TEST(ContextMenu, VerbRule) {
    EXPECT_EQ(commandFromVerb(0).result, Result::Ok);
    EXPECT_EQ(commandFromVerb(1).offset, 1u);
    EXPECT_EQ(commandFromVerb(2).result, Result::InvalidArg);
    EXPECT_EQ(commandFromVerb(0xFFFF).result, Result::InvalidArg);
    EXPECT_EQ(commandFromVerb(0x10000).result, Result::Fail);
    const char* open = "open";
    EXPECT_EQ(commandFromVerb(reinterpret_cast<std::uintptr_t>(open)).result, Result::Fail);
    // A 64-bit pointer whose bits 16 to 31 happen to be clear is still a string, not offset 1.
    if constexpr (sizeof(std::uintptr_t) == 8) {
        EXPECT_EQ(commandFromVerb(static_cast<std::uintptr_t>(0x100000001ULL)).result, Result::Fail);
    }
}

TEST(ContextMenu, ListFileNameAndLines) {
    EXPECT_EQ(listFileName('0', 0), "0Folidex0.temp");
    EXPECT_EQ(listFileName('1', 12), "1Folidex12.temp");
    // The line break ends a path and does not merely separate two, so the last path has one too
    // and an empty selection gives an empty file.
    EXPECT_EQ(listFileContent({"/a/b.txt", "/c d/e.htm", "/f"}), "/a/b.txt\r\n/c d/e.htm\r\n/f\r\n");
    EXPECT_EQ(listFileContent({}), "");
    // A name with a line break would read back as two other paths: it is left out.
    EXPECT_EQ(listFileContent({"/a", "/evil\n/etc/passwd", "/cr\rname", "/b"}), "/a\r\n/b\r\n");
}

// The arguments are the setting, the fallback folder, the file name and the separator. The
// fallback counts only when the setting is empty, and a separator is added only to a folder that
// lacks one. With both empty the bare name comes out, with no separator in front that would turn
// it into a path from the root.
TEST(ContextMenu, ProgramFileFromPathSetting) {
    EXPECT_EQ(programFile("C:\\Tools\\", "", "Folidex.exe", '\\'), "C:\\Tools\\Folidex.exe");
    EXPECT_EQ(programFile("C:\\Tools", "", "Folidex.exe", '\\'), "C:\\Tools\\Folidex.exe");
    EXPECT_EQ(programFile("", "", "Folidex.exe", '\\'), "Folidex.exe");
    EXPECT_EQ(programFile("/opt/f/", "/usr/bin/", "folidex", '/'), "/opt/f/folidex");
    EXPECT_EQ(programFile("", "/usr/bin/", "folidex", '/'), "/usr/bin/folidex");
    EXPECT_EQ(programFile("", "/usr/bin", "folidex", '/'), "/usr/bin/folidex");
}

TEST(ContextMenu, QuotedArgument) {
    // The spaces are why the quotes are needed; the backslashes inside stay single.
    EXPECT_EQ(quotedArgument("C:\\Documents and Settings\\me\\Temp\\0Folidex0.temp"),
              "\"C:\\Documents and Settings\\me\\Temp\\0Folidex0.temp\"");
}

TEST(ContextMenu, InvokeWritesListFileAndStartsProgram) {
    FakeHost host;
    // Differs from ownFolder, so the program path checked below shows which of the two was used.
    host.pathSetting = "/home/me/folidex/";
    ASSERT_EQ(invokeCommand(host, 0, {"/b/one.txt", "/b/two.txt", "/b/three.htm"}), Result::Ok);
    // Asserted before the lookup by index below, which would itself insert an empty entry for a
    // missing path.
    ASSERT_EQ(host.created.count("/tmp/0Folidex0.temp"), 1u);
    EXPECT_EQ(host.created["/tmp/0Folidex0.temp"], "/b/one.txt\r\n/b/two.txt\r\n/b/three.htm\r\n");
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(host.starts[0].program, "/home/me/folidex/folidex");
    EXPECT_EQ(host.starts[0].listFile, "/tmp/0Folidex0.temp");
    // The program starts in the temporary folder, not in its own folder or that of the selection.
    EXPECT_EQ(host.starts[0].workDirectory, "/tmp/");

    // The first list file is still there (the program has not read it yet): the next number.
    ASSERT_EQ(invokeCommand(host, 0, {"/b/four.txt"}), Result::Ok);
    EXPECT_EQ(host.starts[1].listFile, "/tmp/0Folidex1.temp");

    // The second command, a folder: the name starts with 1, and numbering is per digit.
    ASSERT_EQ(invokeCommand(host, 1, {"/b/folder"}), Result::Ok);
    EXPECT_EQ(host.starts[2].listFile, "/tmp/1Folidex0.temp");
    EXPECT_EQ(host.created["/tmp/1Folidex0.temp"], "/b/folder\r\n");
}

TEST(ContextMenu, InvokeTakesSmallestFreeNumber) {
    FakeHost host;
    // The numbers 0, 1 and 3 are in use, so counting up from 0 stops at the gap, 2. Taking the
    // highest number plus one would give 4.
    host.taken = {"/tmp/0Folidex0.temp", "/tmp/0Folidex1.temp", "/tmp/0Folidex3.temp"};
    ASSERT_EQ(invokeCommand(host, 0, {"/x"}), Result::Ok);
    EXPECT_EQ(host.starts.at(0).listFile, "/tmp/0Folidex2.temp");
    // No "Path" setting: the program beside the handler.
    EXPECT_EQ(host.starts.at(0).program, "/opt/folidex/bin/folidex");
}

TEST(ContextMenu, InvokeStartsNothingOnBadVerbOrUnwritableListFile) {
    FakeHost host;
    EXPECT_EQ(invokeCommand(host, reinterpret_cast<std::uintptr_t>("open"), {"/x"}), Result::Fail);
    EXPECT_EQ(invokeCommand(host, 2, {"/x"}), Result::InvalidArg);
    // Both refusals leave no file behind, so the verb has to be checked before the list file is
    // created.
    EXPECT_TRUE(host.created.empty());

    // Failed must end the search for a name. Treated like Exists, it would make the numbering run
    // on without end.
    host.failCreate = true;
    EXPECT_EQ(invokeCommand(host, 0, {"/x"}), Result::Fail);
    EXPECT_TRUE(host.starts.empty());
}
