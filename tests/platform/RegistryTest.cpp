/*
 * Tests a registry kept as a text file, from hand-written and damaged input to several processes
 * writing at once. The fixture points FOLIDEX_REGISTRY at a file in its own folder, so a test can
 * put text there, work through keys and then look at the raw file. Warnings arrive through a sink
 * that collects them in a vector. Later tests fork and kill writers, fill the disk, or put links
 * and a pipe under the file's name, and check that the file and its mode come through.
 */
#include "platform/Registry.h"

#include "core/Error.h"
#include "platform/RegistryText.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace folidex;
using folidex::test::readAll;
using folidex::test::TempDir;

namespace {

// Each test gets its own registry file and collects the warnings.
class RegistryTest : public ::testing::Test {
protected:
    // Only the name is chosen here; the file does not exist until a test or the registry writes
    // it. The variable is set for the whole process, so forked children use the same file.
    void SetUp() override {
        m_file = m_dir.file("registry.reg");
        ::setenv("FOLIDEX_REGISTRY", m_file.c_str(), 1);
        Registry::setWarningSink([this](const std::string& w) { warnings.push_back(w); });
    }
    // The sink holds a pointer to the fixture and has to go before the fixture does. The variable
    // stays set until the next SetUp replaces it.
    void TearDown() override { Registry::setWarningSink({}); }

    void writeRegistry(std::string_view text) { folidex::test::writeAll(m_file, text); }
    std::string registryText() const { return readAll(m_file); }

    TempDir m_dir;
    std::string m_file;
    // Filled in the order the warnings are reported. A test that loads a second time clears it
    // first, so that it counts only the new ones.
    std::vector<std::string> warnings;
};

// Sound values of several types, among them a hex value carried over two lines, mixed with damage:
// a dword that is no number, a line without meaning, an unclosed string and a key under an unknown
// root. The abbreviated root near the end is valid.
constexpr const char* kFixture = "Windows Registry Editor Version 5.00\r\n"
                                 "\r\n"
                                 "; written by hand\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Orvanta\\Folidex]\r\n"
                                 "\"Path\"=\"C:\\\\Program Files\\\\Folidex\\\\\"\r\n"
                                 "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                                 "\"Lone\"=\"C:\\Palm\"\r\n"
                                 "\"Doc_O1\"=dword:00000002\r\n"
                                 "\"Doc_CO5\"=\"1\"\r\n"
                                 "\"Bin\"=hex:01,02,\\\r\n"
                                 "  03,04\r\n"
                                 "\"Expand\"=hex(2):25,00,00,00\r\n"
                                 "@=\"default\"\r\n"
                                 "\"Broken\"=dword:xyz\r\n"
                                 "this line means nothing\r\n"
                                 "\"Unclosed\"=\"abc\r\n"
                                 "\"After\"=dword:0000000A\r\n"
                                 "\r\n"
                                 "[HKEY_NOWHERE\\Foo]\r\n"
                                 "\"Lost\"=dword:00000001\r\n"
                                 "\r\n"
                                 "[HKCU\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\r\n"
                                 "\"Path\"=\"/palm\"\r\n";

// The names in dir that start with prefix.
std::vector<std::string> namesStartingWith(const std::string& dir, std::string_view prefix) {
    // The prefix is compared with the bare file name, but whole paths are returned, so that
    // callers can pass them on to modeOf.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix))
            names.push_back(e.path().string());
    return names;
}

// Follows links, so it gives the mode of the file behind one. A failed stat gives 0, which is none
// of the modes the tests expect.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

TEST_F(RegistryTest, ReadsAHandWrittenFileAndSkipsDamagedLines) {
    writeRegistry(kFixture);
    // The leading backslash makes no difference; other tests open the same key without it.
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "\\Software\\Orvanta\\Folidex");
    ASSERT_TRUE(key.isOpen());

    // The doubled backslashes of the file come back as single ones.
    EXPECT_EQ(key.readString("Path").text, "C:\\Program Files\\Folidex\\");
    EXPECT_EQ(key.readString("quote").text, "say \"hi\""); // names ignore letter case
    // A single backslash before an ordinary letter is kept as it stands, although the file should
    // have doubled it.
    EXPECT_EQ(key.readString("Lone").text, "C:\\Palm");
    EXPECT_EQ(key.readString("").text, "default");
    EXPECT_EQ(key.readDword("Doc_O1").value, 2u);
    // The digits of a dword are hexadecimal, so 0000000A is 10.
    EXPECT_EQ(key.readDword("After").value, 10u); // the lines after the damaged ones still load

    // The value is the string 1, and it is not converted to a number.
    EXPECT_EQ(key.readDword("Doc_CO5").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readString("Doc_O1").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readString("Bin").status, RegistryStatus::OtherType);
    // Typed hex data is recognised as a value, but it is not handed out as a string.
    EXPECT_EQ(key.readString("Expand").status, RegistryStatus::OtherType);
    // A damaged line yields no value at all, so the answer is Missing and not OtherType.
    EXPECT_EQ(key.readDword("Broken").status, RegistryStatus::Missing);
    EXPECT_EQ(key.readString("Unclosed").status, RegistryStatus::Missing);
    EXPECT_EQ(key.readString("Nothing").status, RegistryStatus::Missing);

    // The abbreviated root names the same key; the key with an unknown root is not read.
    RegistryKey core = Registry::openKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics\\Pilot Desktop\\Core");
    EXPECT_EQ(core.readString("path").text, "/palm");
    // Intermediate keys exist through the keys below them.
    EXPECT_TRUE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics").isOpen());
    // Opening a key without asking for its creation does not make it.
    EXPECT_FALSE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Palm Computing").isOpen());

    // The size is asserted first, as the checks below index the vector.
    ASSERT_EQ(warnings.size(), 4u);
    EXPECT_NE(warnings[0].find("line 14"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(m_file), std::string::npos);
}

TEST_F(RegistryTest, RewritingKeepsOtherTypesAndDamagedLines) {
    writeRegistry(kFixture);
    {
        RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
        key.writeDword("Doc_O1", 3);
        key.writeString("New", "a\\b \"c\"");
    }
    const std::string text = registryText();
    // The fixture ends its lines with a carriage return and a line feed; the rewritten file uses
    // the line feed alone.
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("\"Doc_O1\"=dword:00000003\n"), std::string::npos);
    EXPECT_NE(text.find("\"New\"=\"a\\\\b \\\"c\\\"\"\n"), std::string::npos);
    // The two lines of the hex value are joined into one, with the same bytes.
    EXPECT_NE(text.find("\"Bin\"=hex:01,02,03,04\n"), std::string::npos);
    EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,00,00\n"), std::string::npos);
    EXPECT_NE(text.find("this line means nothing\n"), std::string::npos);
    EXPECT_NE(text.find("\"Broken\"=dword:xyz\n"), std::string::npos);
    // The key under the unknown root cannot be opened, yet it is carried over with its value.
    EXPECT_NE(text.find("[HKEY_NOWHERE\\Foo]\n\"Lost\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(text.find("; written by hand"), std::string::npos);

    // What was written reads back the same from a fresh load.
    warnings.clear();
    writeRegistry(text + "\n"); // a change on disk makes the next open reload
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
    EXPECT_EQ(key.readString("New").text, "a\\b \"c\"");
    EXPECT_EQ(key.readString("Path").text, "C:\\Program Files\\Folidex\\");
    EXPECT_EQ(key.readDword("Doc_O1").value, 3u);
    // The damaged lines were kept, so a fresh load complains about the same four again.
    EXPECT_EQ(warnings.size(), 4u);
}

TEST_F(RegistryTest, StringsReadIntoAFixedBuffer) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true);
    ASSERT_TRUE(key.isOpen());
    key.writeString("Name31", std::string(31, 'n'));
    key.writeString("Name32", std::string(32, 'n'));
    // The limit leaves room for one more character, as for a terminating null: 31 + 1 fits into
    // 32, while 32 + 1 does not.
    EXPECT_EQ(key.readString("Name31", 32).text, std::string(31, 'n'));
    // A string that does not fit gives no text at all, rather than a cut one that could pass for
    // the value.
    const RegistryString tooLong = key.readString("Name32", 32);
    EXPECT_EQ(tooLong.status, RegistryStatus::TooLong);
    EXPECT_EQ(tooLong.text, "");
    // Without a limit the same value is read whole, so it was stored in full.
    EXPECT_EQ(key.readString("Name32").text, std::string(32, 'n'));

    // Line breaks survive the one-line-per-value file.
    key.writeString("Lines", "one\r\ntwo");
    EXPECT_EQ(key.readString("Lines").text, "one\r\ntwo");
    // A value with line breaks is written as hex bytes instead of a quoted string. key is still
    // open here, so a write reaches the file without waiting for the key to be closed.
    EXPECT_NE(registryText().find("\"Lines\"=hex(1):"), std::string::npos);
}

TEST_F(RegistryTest, CreatesAndDeletesKeysAndValues) {
    EXPECT_FALSE(Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Folidex").isOpen());
    // The last argument asks for the key to be created, with the levels above it. The star is an
    // ordinary key name, not a pattern.
    RegistryKey key = Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Folidex", true);
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.path(), "HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\Folidex");
    key.writeString("", "{clsid}");
    EXPECT_NE(registryText().find("[HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\Folidex]\n@=\"{clsid}\""),
              std::string::npos);

    RegistryKey lm = Registry::openKey(RegistryRoot::LocalMachine, "SOFTWARE\\Approved", true);
    lm.writeString("{clsid}", "Folidex");
    // Deleting ignores letter case as reading does, and the result tells whether there was
    // anything to delete.
    EXPECT_TRUE(lm.deleteValue("{CLSID}"));
    EXPECT_FALSE(lm.deleteValue("{clsid}"));
    EXPECT_FALSE(lm.hasValue("{clsid}"));

    // The path is taken from key, and both missing levels are made.
    RegistryKey sub = key.openKey("Deeper\\Still", true);
    sub.writeDword("x", 1);
    // Deletes the parent of key's own key, and with it everything below, including the Deeper
    // branch.
    EXPECT_TRUE(Registry::deleteKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers"));
    EXPECT_FALSE(Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers").isOpen());
    EXPECT_EQ(registryText().find("Deeper"), std::string::npos);
    // key is still held, but what it named is gone. Reading reports that as Missing, while writing
    // throws instead of quietly making the key again.
    EXPECT_EQ(key.readString("").status, RegistryStatus::Missing);
    EXPECT_THROW(key.writeDword("y", 1), Error); // the key is gone, as on Windows
    EXPECT_FALSE(Registry::deleteKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers"));
}

TEST_F(RegistryTest, TwoProcessesSeeEachOthersChanges) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true);
    key.writeDword("Mine", 1);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Stays 1 unless the child both finds the value and gets its own write through. The child
        // answers by exit code, as a failed expectation in it would not be counted in the parent.
        int code = 1;
        try {
            RegistryKey child = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
            if (child.readDword("Mine").value == 1) {
                child.writeString("Theirs", "from the other process");
                code = 0;
            }
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A key opened after the other process wrote sees its value; our next write keeps it.
    RegistryKey again = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
    EXPECT_EQ(again.readString("Theirs").text, "from the other process");
    // key was opened before the other process wrote. Its write must start from the file as it is
    // now, or Theirs would be lost.
    key.writeDword("Mine", 2);
    const std::string text = registryText();
    EXPECT_NE(text.find("\"Theirs\""), std::string::npos);
    EXPECT_NE(text.find("\"Mine\"=dword:00000002"), std::string::npos);
}

TEST_F(RegistryTest, AWriteThatFailsNamesTheValue) {
    // A plain file stands where the path needs a folder, so the registry file can be neither read
    // nor created.
    const std::string blocker = m_dir.write("blocker", "a file, not a folder");
    ::setenv("FOLIDEX_REGISTRY", (blocker + "/registry.reg").c_str(), 1);
    // Failing to create the key gives a key that is not open, not an exception.
    EXPECT_FALSE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).isOpen());
    // The root does not have to be created, so it opens even here and the trouble shows only at
    // the write.
    RegistryKey root = Registry::openKey(RegistryRoot::CurrentUser, "");
    ASSERT_TRUE(root.isOpen());
    try {
        root.writeDword("Doc_O1", 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"Doc_O1\""), std::string::npos) << e.what();
    }
}

TEST_F(RegistryTest, ARewriteKeepsTheFilesModeAndItsLink) {
    // Settings kept in a dotfiles folder behind a link, private to the user.
    const std::string real = m_dir.write("dotfiles/registry.reg", "Windows Registry Editor Version 5.00\n");
    ::chmod(real.c_str(), 0600);
    ASSERT_EQ(::symlink("dotfiles/registry.reg", m_file.c_str()), 0);
    Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).writeDword("Doc_O1", 2);
    struct stat st {};
    // lstat looks at the link itself. A rename onto m_file would have put a plain file in its
    // place, which stat could not tell apart.
    ASSERT_EQ(::lstat(m_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_NE(readAll(real).find("\"Doc_O1\"=dword:00000002"), std::string::npos);
}

TEST_F(RegistryTest, DamagedFilesSettleAfterOneRewrite) {
    // Each once made the file change again at every rewrite, or read outside the rules.
    const std::string cases[] = {
        std::string("[HKEY_CURRENT_USER\\A\\\\]\n\"x\"=dword:1\n"),
        std::string(";\n\r\r\r\r\r\n[HKEY_CURRENT_USER\\A]\n"),
        std::string("[HKEY_CURRENT_USER\\A]\n\"h\"=hex(2):41,00,\\\n \n00\n\"after\"=\"x\"\n"),
        std::string("[HKEY_CURRENT_USER\\A]\n@=\"a\0b\"\n", 30),
        std::string("[HKEY_CURRENT_USER\\A]\n\"t\"=hex(ffffffff):00\n\"u\"=hex(2):41,\\\n"),
    };
    for (const std::string& c : cases) {
        // Prints the case with its control characters escaped, so a failure shows which one it
        // was.
        SCOPED_TRACE(testing::PrintToString(c));
        writeRegistry(c);
        RegistryKey root = Registry::openKey(RegistryRoot::CurrentUser, "");
        root.writeDword("Touch", 1);
        // The first rewrite may tidy up the damage. After that, writing the same value again has
        // to leave the text exactly as it is.
        const std::string once = registryText();
        root.writeDword("Touch", 1);
        EXPECT_EQ(registryText(), once);
    }
    // This case has a null byte inside a quoted string, which is why it is built with its length
    // of 30; without it the text would end at the null. The value reads back up to that byte.
    writeRegistry(cases[3]);
    EXPECT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "A").readString("").text, "a");
}

TEST_F(RegistryTest, RewritingKeepsTheFileWhatItIs) {
    // With this umask a file made by default would be 0644 and a folder 0755, so the 0600, 0640
    // and 0700 expected below have to come from the registry's own care.
    const mode_t oldMask = ::umask(022);
    const std::string real = m_dir.path() + "real/";
    const std::string config = m_dir.path() + "config/";
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(config);
    const struct {
        const char* name;
        const char* link; // the link's text, or nullptr for the file itself
        mode_t mode;
    } cases[] = {
        {"the file, 0600", nullptr, 0600},
        {"the file, 0640", nullptr, 0640},
        {"an absolute link", "ABSOLUTE", 0600},
        {"a relative link", "../real/registry.reg", 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The real file is the same in each case. Only the name given to the registry differs: the
        // file itself or a link to it in another folder.
        const std::string target = real + "registry.reg";
        folidex::test::writeAll(target, kFixture);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        std::string file = target;
        if (c.link) {
            file = config + "registry.reg";
            ::unlink(file.c_str());
            // A relative text is resolved from the link's folder, here
            // config/../real/registry.reg. The link of the case before has to be gone by now, as
            // symlink does not replace an existing name.
            ASSERT_EQ(::symlink(std::string(c.link) == "ABSOLUTE" ? target.c_str() : c.link, file.c_str()), 0);
        }
        ::setenv("FOLIDEX_REGISTRY", file.c_str(), 1);
        RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
        key.writeDword("Doc_O1", 3);

        struct stat st {};
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link != nullptr);
        EXPECT_NE(readAll(target).find("\"Doc_O1\"=dword:00000003"), std::string::npos);
        // The mode has to be carried over to the new text, since the case's mode was set only on
        // the file being replaced.
        EXPECT_EQ(modeOf(target), c.mode);
        // A temporary could be left beside the real file or beside the link, so both folders are
        // searched.
        EXPECT_TRUE(namesStartingWith(real, ".registry.reg.new-").empty());
        EXPECT_TRUE(namesStartingWith(config, ".registry.reg.new-").empty());
    }

    // A link to a file not made yet is written through; a new file is private, and so are the folders
    // made for it.
    const std::string dangling = config + "dangling.reg";
    // Neither the file nor its folder exists yet, so the write has to make both at the place the
    // link names.
    ASSERT_EQ(::symlink((m_dir.path() + "later/registry.reg").c_str(), dangling.c_str()), 0);
    const std::string fresh = m_dir.path() + "home/.config/folidex/registry.reg";
    for (const std::string& file : {dangling, fresh}) {
        ::setenv("FOLIDEX_REGISTRY", file.c_str(), 1);
        Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).writeDword("Doc_O1", 1);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(modeOf(m_dir.path() + "later/registry.reg"), 0600u);
    EXPECT_EQ(modeOf(m_dir.path() + "later"), 0700u);
    EXPECT_EQ(modeOf(fresh), 0600u);
    // Each folder made on the way has to be private, not just the innermost one.
    for (const char* folder : {"home", "home/.config", "home/.config/folidex"})
        EXPECT_EQ(modeOf(m_dir.path() + folder), 0700u) << folder;
    ::umask(oldMask);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoChange) {
    // The key is made before the forks, because the children open it without asking for its
    // creation.
    Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).writeDword("Before", 1);
    constexpr int kEach = 40;
    // A starting gate: each child blocks until it can read one byte from the pipe.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"A", "B"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            char go;
            ::close(start[1]);
            // An exit code of 2 means that the gate failed, and 1 that the registry threw.
            int code = ::read(start[0], &go, 1) == 1 ? 0 : 2;
            try {
                RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
                for (int i = 0; i < kEach; ++i)
                    key.writeDword(prefix + std::to_string(i), static_cast<std::uint32_t>(i));
            } catch (...) {
                code = 1;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    // Two bytes, one for each child, sent only after both have been forked.
    ASSERT_EQ(::write(start[1], "gg", 2), 2); // both start together
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // 1 + 2 * 40 = 81 values have to be there. A writer that put back an older copy of the file
    // would have dropped some of the other's.
    const RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
    EXPECT_EQ(key.readDword("Before").value, 1u);
    for (const char* prefix : {"A", "B"})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(key.readDword(prefix + std::to_string(i)).ok()) << prefix << i;
}

TEST_F(RegistryTest, AWriteOntoAFullDiskNamesTheFileAndTheReason) {
    const std::string disk = m_dir.path() + "disk/";
    std::filesystem::create_directories(disk);
    const std::string file = disk + "registry.reg";
    ::setenv("FOLIDEX_REGISTRY", file.c_str(), 1);
    // The child reports in words instead of assertions: skip when no small disk could be set up,
    // or else what went wrong.
    const std::string report = folidex::test::inChild([&]() -> std::string {
        // reason is the text the error has to contain later on. An empty one means that there is
        // no disk to test with.
        const std::string reason = folidex::test::fillableDiskAt(disk, 32 * 1024);
        if (reason.empty())
            return "skip";
        RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true);
        key.writeString("Small", "kept");
        const std::string before = readAll(file);
        try {
            // At 64 KiB the value alone is twice the size of the disk, so the write cannot
            // succeed.
            key.writeString("Big", std::string(64 * 1024, 'x'));
            return "no error";
        } catch (const Error& e) {
            const std::string text = e.what();
            if (text.find("\"Big\"") == std::string::npos || text.find("\"" + file + "\"") == std::string::npos ||
                text.find(reason) == std::string::npos)
                return "the error does not name the value, the file and \"" + reason + "\": " + text;
        }
        // The old file must be intact, so the new text may not be written straight over it.
        if (readAll(file) != before)
            return "the file changed";
        if (!namesStartingWith(disk, ".registry.reg.new-").empty())
            return "a temporary file stayed";
        // The change has to be undone in memory as well; otherwise the next successful write would
        // carry Big along.
        if (key.readString("Big").ok() || key.readString("Small").text != "kept")
            return "the store kept the failed change";
        return "";
    });
    if (report == "skip")
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    EXPECT_EQ(report, "");
}

TEST_F(RegistryTest, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    // Puts a complete file in place before the first kill, so each round has an old state to fall
    // back on.
    Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).writeString("Big", "");
    constexpr std::size_t kSize = 1 << 20;
    // A fixed seed gives the same delays in each run, though not the same moments within a write.
    std::mt19937 random(7);
    std::size_t leftovers = 0;
    // In each round the writer is killed between 1000 and 30999 microseconds after the fork.
    for (int round = 0; round < 20; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
            // Never ends by itself. The letter changes with each write, so neighbouring versions
            // of the file differ.
            for (int i = 0;; ++i)
                key.writeString("Big", std::string(kSize, i % 2 ? 'a' : 'b'));
        }
        ::usleep(1000 + random() % 30000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        SCOPED_TRACE("round " + std::to_string(round));
        // The raw text is parsed directly, so a file cut off in the middle shows up as a warning,
        // a missing key or a missing value.
        const RegistryParse parsed = parseRegistryText(registryText());
        EXPECT_TRUE(parsed.warnings.empty());
        const RegistryTextKey* key = parsed.document.findKey("HKEY_CURRENT_USER\\Software\\Orvanta\\Folidex");
        ASSERT_NE(key, nullptr);
        const RegistryValue* big = key->findValue("Big");
        ASSERT_NE(big, nullptr);
        // Either the value from before the first round or one letter throughout at full length. A
        // mix or another length would mean a torn write.
        EXPECT_TRUE(big->text.empty() || big->text == std::string(kSize, big->text[0]));
        for (const std::string& temp : namesStartingWith(m_dir.path(), ".registry.reg.new-")) {
            // A kill may leave a temporary behind, but it holds the registry's contents and so
            // must be readable by its owner alone.
            EXPECT_EQ(modeOf(temp), 0600u);
            ++leftovers;
        }
    }
    // The next change removes what the killed writers left.
    Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex").writeString("Big", "done");
    EXPECT_TRUE(namesStartingWith(m_dir.path(), ".registry.reg.new-").empty());
    // Recorded and not checked, since it depends on where the kills happen to land.
    RecordProperty("temporary files left by kills", static_cast<int>(leftovers));
}

TEST_F(RegistryTest, WhatIsNotARegularFileIsNeitherReadNorReplaced) {
    ASSERT_EQ(::mkfifo(m_file.c_str(), 0600), 0);
    RegistryKey root = Registry::openKey(RegistryRoot::CurrentUser, ""); // a pipe with no writer: no wait
    ASSERT_TRUE(root.isOpen());
    // Asserted first, because the next check reads the first warning.
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings[0].find("not a regular file"), std::string::npos) << warnings[0];
    try {
        root.writeDword("Doc_O1", 1);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The write has to fail with the quoted path and the reason.
        EXPECT_NE(std::string(e.what()).find("\"" + m_file + "\": it is not a regular file"), std::string::npos)
            << e.what();
    }
    struct stat st {};
    // Replacing by rename would have turned the pipe into a plain file, so its type is checked
    // after the failed write.
    ASSERT_EQ(::lstat(m_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
