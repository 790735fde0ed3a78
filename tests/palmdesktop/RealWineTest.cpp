// Palm Desktop's keys in a real Wine prefix, made by Wine's own "reg add": the users are found, a book
// is queued, and Wine itself then reads the install flag we wrote into its registry file. Skipped where
// Wine is not installed (make windows-check installs it). The prefix is kept in the build folder, so
// only the first run pays for creating it.
#include "palmdesktop/PalmDesktop.h"
#include "platform/WinePrefix.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using namespace folidex;
using folidex::test::exists;
using folidex::test::readAll;
using folidex::test::TempDir;

namespace {

const std::string kKeys = "HKCU\\Software\\U.S. Robotics\\Pilot Desktop\\";

// Runs a command line of Wine's tools in the prefix; returns what it printed. Every stream goes to a
// file or /dev/null: a wineserver started on the way lives on and would hold a pipe open.
std::string wine(const std::string& prefix, const std::string& command, int* status = nullptr) {
    // Beside the prefix, named without going through it: the prefix does not exist before wineboot.
    const std::string out = std::filesystem::path(prefix).parent_path().string() + "/test-wine-output.txt";
    const std::string line = "WINEPREFIX='" + prefix +
                             "' WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES='mscoree,mshtml=' " + command +
                             " </dev/null >'" + out + "' 2>/dev/null";
    const int rc = std::system(line.c_str());
    if (status)
        *status = rc;
    return exists(out) ? readAll(out) : std::string();
}

} // namespace

TEST(RealWine, KeysMadeByWineAndAFlagWineReadsBack) {
    if (std::system("command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Wine is not installed";
    const std::string prefix =
        std::filesystem::absolute(test::binDir() + "/../test-wine-prefix").lexically_normal().string();
    if (!exists(prefix + "/system.reg")) {
        wine(prefix, "wineboot -i");
        wine(prefix, "wineserver -w");
    }
    ASSERT_TRUE(exists(prefix + "/user.reg")) << "Wine could not make its prefix";

    int status = 0;
    wine(prefix, "wine reg add '" + kKeys + "Core' /v Path /t REG_SZ /d 'C:\\Palm Desktop' /f", &status);
    ASSERT_EQ(status, 0);
    wine(prefix, "wine reg add '" + kKeys + "Preferences' /v LastUserName /t REG_SZ /d Bob /f");
    wine(prefix, "wine reg add '" + kKeys + "HotSync Manager' /v Install3 /t REG_DWORD /d 0 /f");
    wine(prefix, "wine reg delete '" + kKeys + "HotSync Manager' /v Install7 /f");
    wine(prefix, "wineserver -w"); // Wine writes its registry back when its server ends

    const std::string palm = prefix + "/drive_c/Palm Desktop/";
    std::filesystem::create_directories(palm + "BobF");
    std::filesystem::create_directories(palm + "AliceF");
    test::writeAll(palm + "users.dat", std::string(1, '\x02') + std::string(12, '\0') +
                                           test::palmUserEntry(3, "Alice", "AliceF") + "\x01\x80" +
                                           test::palmUserEntry(7, "Bob", "BobF"));
    std::filesystem::remove_all(palm + "BobF/Install");

    TempDir dir;
    const test::ScopedEnv noSettings("FOLIDEX_REGISTRY", dir.file("registry.reg"));
    const test::ScopedEnv usePrefix("WINEPREFIX", prefix);
    const std::string book = dir.write("book.pdb", "book");
    const PalmDesktop users;
    ASSERT_EQ(users.userCount(), 2);
    EXPECT_EQ(users.lastUserIndex(), 1);
    EXPECT_EQ(users.userName(1), "Bob");

    // While Wine runs on the prefix, nothing is queued.
    wine(prefix, "wineserver -p5");
    for (int i = 0; i < 100 && !WinePrefix(prefix).wineRunning(); ++i)
        ::usleep(50000);
    ASSERT_TRUE(WinePrefix(prefix).wineRunning());
    EXPECT_NE(test::errorOf([&] { users.install(1, book); }).find("Wine is running"), std::string::npos);
    EXPECT_FALSE(exists(palm + "BobF/Install/book.pdb"));
    wine(prefix, "wineserver -k");
    for (int i = 0; i < 100 && WinePrefix(prefix).wineRunning(); ++i)
        ::usleep(50000);

    // Wine reaches drive C: through its dosdevices link; either spelling is the same file.
    const std::string queued = users.install(1, book);
    EXPECT_TRUE(std::filesystem::equivalent(queued, palm + "BobF/Install/book.pdb")) << queued;
    EXPECT_EQ(readAll(palm + "BobF/Install/book.pdb"), "book");
    const std::string query = wine(prefix, "wine reg query '" + kKeys + "HotSync Manager' /v Install7");
    EXPECT_NE(query.find("REG_DWORD"), std::string::npos) << query;
    EXPECT_NE(query.find("0x1"), std::string::npos) << query;
    wine(prefix, "wineserver -w");
}
