// folidex-cli users, run in-process against a registry file and a users file of the test's own.
#include "cli/Cli.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using test::TempDir;

// Returns standard output followed by standard error, so an exact comparison also catches
// unexpected text on either stream.
std::string usersRun(int& status) {
    std::istringstream in;
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    status = runCli({"folidex-cli", "users"}, streams);
    return out.str() + err.str();
}

TEST(UsersCommand, ListsTheUsersAndMarksTheLastOne) {
    TempDir dir;
    const std::string reg = dir.file("registry.reg");
    // Only the path is set here; the file does not exist until later in the test, so the first run
    // finds no users. The variables must stay set for both runs, because runCli works in this
    // process.
    const test::ScopedEnv useIt("FOLIDEX_REGISTRY", reg);
    // Points at a folder that is not created, which keeps a Wine prefix of the machine running the
    // test out of the search.
    const test::ScopedEnv noWine("WINEPREFIX", dir.file("wine"));
    int status = -1;
    EXPECT_EQ(usersRun(status),
              "No Palm Desktop users (no Palm Desktop in " + reg + " or the Wine prefix " + dir.file("wine") + ")\n");
    EXPECT_EQ(status, 0);

    // The first byte equals the number of entries, 3 here, and twelve zero bytes follow it. The
    // two bytes 01 80 stand between entries, with none after the last.
    dir.write("Palm/users.dat", std::string(1, '\x03') + std::string(12, '\0') +
                                    test::palmUserEntry(3, "Alice", "AliceF") + "\x01\x80" +
                                    test::palmUserEntry(4660, "Bob", "BobF") + "\x01\x80" +
                                    test::palmUserEntry(12, "Carol Long", "Carol"));
    // LastUserName matches Bob's name, not his folder BobF, and so puts the star on row 1.
    dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\n"
                              "\"Path\"=\"" +
                                  dir.path() +
                                  "Palm\"\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Preferences]\n"
                                  "\"LastUserName\"=\"Bob\"\n");
    // The name column is as wide as the longest name, Carol Long, plus two spaces.
    EXPECT_EQ(usersRun(status), "Palm Desktop folder: " + dir.path() + "Palm (keys in " + reg +
                                    ")\n"
                                    "  index  name        number  folder\n"
                                    "      0  Alice            3  AliceF\n"
                                    "*     1  Bob           4660  BobF\n"
                                    "      2  Carol Long      12  Carol\n"
                                    "* the user who synchronised last\n");
    EXPECT_EQ(status, 0);
}

TEST(UsersCommand, ListsTheUsersOfAWinePrefix) {
    TempDir dir;
    // This file is not written, so the keys have to come from the Wine prefix.
    const test::ScopedEnv noSettings("FOLIDEX_REGISTRY", dir.file("registry.reg"));
    const test::ScopedEnv wine("WINEPREFIX", dir.file("wine"));
    test::makeWinePrefix(dir.file("wine"), "[Software\\\\U.S. Robotics\\\\Pilot Desktop\\\\Core] 1700000000\n"
                                           "\"Path\"=\"c:\\\\palm\"\n");
    // The folder is Palm on disk but c:\palm in the registry, so the lookup must ignore case and
    // report the spelling on disk.
    dir.write("wine/drive_c/Palm/users.dat",
              std::string(1, '\x01') + std::string(12, '\0') + test::palmUserEntry(3, "Alice", "AliceF"));
    int status = -1;
    // Without a LastUserName there is no star and no footer line.
    EXPECT_EQ(usersRun(status), "Palm Desktop folder: " + dir.file("wine") +
                                    "/dosdevices/c:/Palm (keys in the Wine prefix " + dir.file("wine") +
                                    ")\n"
                                    "  index  name   number  folder\n"
                                    "      0  Alice       3  AliceF\n");
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace folidex::cli
