#include "platform/Registry.h"

#include "core/Error.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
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
    void SetUp() override {
        m_file = m_dir.file("registry.reg");
        ::setenv("FOLIDEX_REGISTRY", m_file.c_str(), 1);
        Registry::setWarningSink([this](const std::string& w) { warnings.push_back(w); });
    }
    void TearDown() override { Registry::setWarningSink({}); }

    void writeRegistry(std::string_view text) { folidex::test::writeAll(m_file, text); }
    std::string registryText() const { return readAll(m_file); }

    TempDir m_dir;
    std::string m_file;
    std::vector<std::string> warnings;
};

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

} // namespace

TEST_F(RegistryTest, ReadsAHandWrittenFileAndSkipsDamagedLines) {
    writeRegistry(kFixture);
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "\\Software\\Orvanta\\Folidex");
    ASSERT_TRUE(key.isOpen());

    EXPECT_EQ(key.readString("Path").text, "C:\\Program Files\\Folidex\\");
    EXPECT_EQ(key.readString("quote").text, "say \"hi\""); // names ignore letter case
    EXPECT_EQ(key.readString("Lone").text, "C:\\Palm");
    EXPECT_EQ(key.readString("").text, "default");
    EXPECT_EQ(key.readDword("Doc_O1").value, 2u);
    EXPECT_EQ(key.readDword("After").value, 10u); // the lines after the damaged ones still load

    EXPECT_EQ(key.readDword("Doc_CO5").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readString("Doc_O1").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readString("Bin").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readString("Expand").status, RegistryStatus::OtherType);
    EXPECT_EQ(key.readDword("Broken").status, RegistryStatus::Missing);
    EXPECT_EQ(key.readString("Unclosed").status, RegistryStatus::Missing);
    EXPECT_EQ(key.readString("Nothing").status, RegistryStatus::Missing);

    // The abbreviated root names the same key; the key with an unknown root is not read.
    RegistryKey core = Registry::openKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics\\Pilot Desktop\\Core");
    EXPECT_EQ(core.readString("path").text, "/palm");
    // Intermediate keys exist through the keys below them.
    EXPECT_TRUE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics").isOpen());
    EXPECT_FALSE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Palm Computing").isOpen());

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
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("\"Doc_O1\"=dword:00000003\n"), std::string::npos);
    EXPECT_NE(text.find("\"New\"=\"a\\\\b \\\"c\\\"\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Bin\"=hex:01,02,03,04\n"), std::string::npos);
    EXPECT_NE(text.find("\"Expand\"=hex(2):25,00,00,00\n"), std::string::npos);
    EXPECT_NE(text.find("this line means nothing\n"), std::string::npos);
    EXPECT_NE(text.find("\"Broken\"=dword:xyz\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_NOWHERE\\Foo]\n\"Lost\"=dword:00000001\n"), std::string::npos);
    EXPECT_NE(text.find("; written by hand"), std::string::npos);

    // What was written reads back the same from a fresh load.
    warnings.clear();
    writeRegistry(text + "\n"); // a change on disk makes the next open reload
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex");
    EXPECT_EQ(key.readString("New").text, "a\\b \"c\"");
    EXPECT_EQ(key.readString("Path").text, "C:\\Program Files\\Folidex\\");
    EXPECT_EQ(key.readDword("Doc_O1").value, 3u);
    EXPECT_EQ(warnings.size(), 4u);
}

TEST_F(RegistryTest, StringsReadIntoAFixedBuffer) {
    RegistryKey key = Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true);
    ASSERT_TRUE(key.isOpen());
    key.writeString("Name31", std::string(31, 'n'));
    key.writeString("Name32", std::string(32, 'n'));
    EXPECT_EQ(key.readString("Name31", 32).text, std::string(31, 'n'));
    const RegistryString tooLong = key.readString("Name32", 32);
    EXPECT_EQ(tooLong.status, RegistryStatus::TooLong);
    EXPECT_EQ(tooLong.text, "");
    EXPECT_EQ(key.readString("Name32").text, std::string(32, 'n'));

    // Line breaks survive the one-line-per-value file.
    key.writeString("Lines", "one\r\ntwo");
    EXPECT_EQ(key.readString("Lines").text, "one\r\ntwo");
    EXPECT_NE(registryText().find("\"Lines\"=hex(1):"), std::string::npos);
}

TEST_F(RegistryTest, CreatesAndDeletesKeysAndValues) {
    EXPECT_FALSE(Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Folidex").isOpen());
    RegistryKey key = Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers\\Folidex", true);
    ASSERT_TRUE(key.isOpen());
    EXPECT_EQ(key.path(), "HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\Folidex");
    key.writeString("", "{clsid}");
    EXPECT_NE(registryText().find("[HKEY_CLASSES_ROOT\\*\\shellex\\ContextMenuHandlers\\Folidex]\n@=\"{clsid}\""),
              std::string::npos);

    RegistryKey lm = Registry::openKey(RegistryRoot::LocalMachine, "SOFTWARE\\Approved", true);
    lm.writeString("{clsid}", "Folidex");
    EXPECT_TRUE(lm.deleteValue("{CLSID}"));
    EXPECT_FALSE(lm.deleteValue("{clsid}"));
    EXPECT_FALSE(lm.hasValue("{clsid}"));

    RegistryKey sub = key.openKey("Deeper\\Still", true);
    sub.writeDword("x", 1);
    EXPECT_TRUE(Registry::deleteKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers"));
    EXPECT_FALSE(Registry::openKey(RegistryRoot::ClassesRoot, "*\\shellex\\ContextMenuHandlers").isOpen());
    EXPECT_EQ(registryText().find("Deeper"), std::string::npos);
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
    key.writeDword("Mine", 2);
    const std::string text = registryText();
    EXPECT_NE(text.find("\"Theirs\""), std::string::npos);
    EXPECT_NE(text.find("\"Mine\"=dword:00000002"), std::string::npos);
}

TEST_F(RegistryTest, AWriteThatFailsNamesTheValue) {
    const std::string blocker = m_dir.write("blocker", "a file, not a folder");
    ::setenv("FOLIDEX_REGISTRY", (blocker + "/registry.reg").c_str(), 1);
    EXPECT_FALSE(Registry::openKey(RegistryRoot::CurrentUser, "Software\\Orvanta\\Folidex", true).isOpen());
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
        SCOPED_TRACE(testing::PrintToString(c));
        writeRegistry(c);
        RegistryKey root = Registry::openKey(RegistryRoot::CurrentUser, "");
        root.writeDword("Touch", 1);
        const std::string once = registryText();
        root.writeDword("Touch", 1);
        EXPECT_EQ(registryText(), once);
    }
    writeRegistry(cases[3]);
    EXPECT_EQ(Registry::openKey(RegistryRoot::CurrentUser, "A").readString("").text, "a");
}
