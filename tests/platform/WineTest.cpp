#include "platform/WinePrefix.h"
#include "platform/WineRegistry.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using folidex::test::TempDir;
namespace fs = std::filesystem;

namespace {

// A user.reg as Wine 8 writes it, with the kinds of lines a real one holds.
const std::string kUserReg = "WINE REGISTRY Version 2\n"
                             ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                             "\n"
                             "#arch=win32\n"
                             "\n"
                             "[Control Panel\\\\Desktop] 1700000000\n"
                             "#time=1da0b1c2d3e4f50\n"
                             "\"Blob\"=hex:01,02,\\\n"
                             "  03,04\n"
                             "\"Wallpaper\"=\"\"\n"
                             "\n"
                             "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Core] 1700000001\n"
                             "#time=1da0b1c2d3e4f51\n"
                             "\"Path\"=\"C:\\\\Program Files\\\\Palm\"\n"
                             "\"Expand\"=str(2):\"%ProgramFiles%\\\\Palm\"\n"
                             "\"Tricky\"=\"a\\\"b\\\\c\\x00e9\\x20ac\\n\\101\"\n"
                             "\n"
                             "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\HotSync Manager] 1700000002\n"
                             "#time=1da0b1c2d3e4f52\n"
                             "\"Install3\"=dword:00000000\n"
                             "\"Other\"=dword:0000abcd\n"
                             "\n"
                             "[Software\\\\Palm Computing\\\\Pilot Desktop\\\\Preferences] 1700000003\n"
                             "#time=1da0b1c2d3e4f53\n";

const std::string kCore = "Software\\Palm Computing\\Pilot Desktop\\Core";
const std::string kHotSync = "Software\\Palm Computing\\Pilot Desktop\\HotSync Manager";
const std::string kPrefs = "Software\\Palm Computing\\Pilot Desktop\\Preferences";

} // namespace

TEST(WineRegistry, ReadsKeysAndValuesAsWineWritesThem) {
    const WineRegistry reg(kUserReg);
    EXPECT_TRUE(reg.isWineRegistry());
    EXPECT_TRUE(reg.hasKey("Software\\Palm Computing"));
    EXPECT_TRUE(reg.hasKey("software\\PALM computing\\pilot desktop\\core"));
    EXPECT_FALSE(reg.hasKey("Software\\Palm"));
    EXPECT_FALSE(reg.hasKey("Software\\U.S. Robotics"));
    EXPECT_EQ(reg.readString(kCore, "path"), "C:\\Program Files\\Palm");
    EXPECT_EQ(reg.readString(kCore, "Expand"), "%ProgramFiles%\\Palm");
    EXPECT_EQ(reg.readString(kCore, "Tricky"), "a\"b\\c\xC3\xA9\xE2\x82\xAC\nA");
    EXPECT_EQ(reg.readString("Control Panel\\Desktop", "Wallpaper"), "");
    EXPECT_EQ(reg.readString("Control Panel\\Desktop", "Blob"), std::nullopt);
    EXPECT_EQ(reg.readDword(kHotSync, "Other"), 0xABCDu);
    EXPECT_EQ(reg.readDword(kHotSync, "Missing"), std::nullopt);
    EXPECT_EQ(reg.readString(kHotSync, "Other"), std::nullopt);
    EXPECT_FALSE(WineRegistry("Windows Registry Editor Version 5.00\n").isWineRegistry());
}

TEST(WineRegistry, WritingADwordChangesOnlyItsLine) {
    const WineRegistry reg(kUserReg);
    const std::string line = "\"Install3\"=dword:00000000\n";
    const std::size_t at = kUserReg.find(line);

    // An existing value: its line replaced, every other byte as it was.
    std::string expected = kUserReg;
    expected.replace(at, line.size(), "\"Install3\"=dword:00000001\n");
    EXPECT_EQ(reg.withDword(kHotSync, "INSTALL3", 1), expected) << "names compare without regard to case";

    // A new value: added after the key's last value.
    expected = kUserReg;
    expected.insert(at + line.size() + std::string("\"Other\"=dword:0000abcd\n").size(),
                    "\"Install4660\"=dword:00000001\n");
    EXPECT_EQ(reg.withDword(kHotSync, "Install4660", 1), expected);

    // A key with no values yet, at the end of a file without a last line break; a value written over
    // a value of several lines.
    const std::string cut = kUserReg.substr(0, kUserReg.size() - 1);
    EXPECT_EQ(WineRegistry(cut).withDword(kPrefs, "N", 2), cut + "\n\"N\"=dword:00000002\n");
    const auto blob = reg.withDword("Control Panel\\Desktop", "Blob", 0xFFFFFFFF);
    ASSERT_TRUE(blob);
    EXPECT_NE(blob->find("\"Blob\"=dword:ffffffff\n\"Wallpaper\""), std::string::npos);
    EXPECT_EQ(WineRegistry(*blob).readDword("Control Panel\\Desktop", "Blob"), 0xFFFFFFFFu);

    EXPECT_EQ(reg.withDword("Software\\Palm Computing", "Install3", 1), std::nullopt) << "no section of its own";
}

TEST(WineRegistry, DamagedTextIsReadSafely) {
    for (const std::string& text :
         std::vector<std::string>{"", "[", "[Software\\\\A", "[A]\n\"x", "[A]\n\"x\"=\"open", "[A]\n\"x\"=hex:01,\\",
                                  "[A]\n\"x\"=dword:zz", "[A]\n\"x\"=dword:123456789", "[A]\n\"x\\\"=\"\\x\"",
                                  "[A]\n@=\"\\777\\xD800\"", std::string("[A]\n\"\xff\xfe\"=\"\xc3\"")}) {
        const WineRegistry reg(text);
        reg.readString("A", "x");
        reg.readDword("A", "x");
        reg.readString("A", "");
        reg.withDword("A", "x", 1);
    }
    EXPECT_EQ(WineRegistry("[A]\n\"x\"=\"open").readString("A", "x"), std::nullopt);
    EXPECT_EQ(WineRegistry("[A]\n\"x\"=dword:zz").readDword("A", "x"), std::nullopt);
    EXPECT_EQ(WineRegistry("[A]\n@=\"\\xD800z\"").readString("A", ""), "\xEF\xBF\xBDz") << "a lone surrogate";
}

TEST(WinePrefix, WindowsPathsThroughTheDrives) {
    TempDir dir;
    const std::string prefix = dir.file("prefix");
    dir.write("prefix/drive_c/Program Files/Palm/users.dat", "");
    dir.write("elsewhere/Data/x", "");
    fs::create_directories(prefix + "/dosdevices");
    fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
    fs::create_directory_symlink(dir.file("elsewhere"), prefix + "/dosdevices/d:");
    const WinePrefix wine(prefix + "/");
    EXPECT_EQ(wine.folder(), prefix);
    EXPECT_EQ(wine.userRegistry(), prefix + "/user.reg");
    EXPECT_EQ(wine.unixPath("C:\\Program Files\\Palm"), prefix + "/dosdevices/c:/Program Files/Palm");
    EXPECT_EQ(wine.unixPath("c:\\PROGRAM FILES\\palm\\"), prefix + "/dosdevices/c:/Program Files/Palm");
    EXPECT_EQ(wine.unixPath("D:/data\\New"), prefix + "/dosdevices/d:/Data/New") << "missing levels as written";
    EXPECT_EQ(wine.unixPath("E:\\x"), "");
    EXPECT_EQ(wine.unixPath("\\\\server\\share"), "");
    EXPECT_EQ(wine.unixPath("Palm"), "");

    // A prefix without dosdevices still has its C: drive.
    dir.write("bare/drive_c/Palm/x", "");
    EXPECT_EQ(WinePrefix(dir.file("bare")).unixPath("C:\\Palm"), dir.file("bare") + "/drive_c/Palm");
}

TEST(WinePrefix, RunningWhileItsServerSocketAnswers) {
    TempDir dir;
    dir.write("prefix/user.reg", "WINE REGISTRY Version 2\n");
    const WinePrefix wine(dir.file("prefix"), dir.file("tmp"));
    EXPECT_FALSE(wine.wineRunning());
    {
        folidex::test::FakeWineServer server(dir.file("prefix"), dir.file("tmp"));
        EXPECT_TRUE(wine.wineRunning());
        EXPECT_FALSE(WinePrefix(dir.file("tmp"), dir.file("tmp")).wineRunning()) << "another prefix";
        server.die();
        EXPECT_FALSE(wine.wineRunning()) << "a socket left by a server that ended";
    }
    EXPECT_FALSE(wine.wineRunning());
    {
        folidex::test::FakeWineServer debian(dir.file("prefix"), dir.file("tmp"), "wine-Ab12Cd");
        EXPECT_TRUE(wine.wineRunning());
    }
    folidex::test::writeAll(dir.file("prefix/wineserver"), "../tmp/wine-Ab12Cd\n");
    EXPECT_FALSE(wine.wineRunning()) << "a note that leaves the server root is no name";
}
