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

std::string usersRun(int& status) {
    std::istringstream in;
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    status = runCli({"folidex-cli", "users"}, streams);
    return out.str() + err.str();
}

std::string userEntry(int number, std::string_view name, std::string_view folder) {
    std::string e{static_cast<char>(number & 0xFF), static_cast<char>(number >> 8), 0, 0};
    e.push_back(static_cast<char>(name.size()));
    e += name;
    e.push_back(static_cast<char>(folder.size()));
    e += folder;
    return e + '\0';
}


TEST(UsersCommand, ListsTheUsersAndMarksTheLastOne) {
    TempDir dir;
    const std::string reg = dir.file("registry.reg");
    const test::ScopedEnv useIt("FOLIDEX_REGISTRY", reg);
    int status = -1;
    EXPECT_EQ(usersRun(status), "No Palm Desktop users (no Palm Desktop in " + reg + ")\n");
    EXPECT_EQ(status, 0);

    dir.write("Palm/users.dat", std::string(1, '\x03') + std::string(12, '\0') + userEntry(3, "Alice", "AliceF") +
                                    "\x01\x80" + userEntry(4660, "Bob", "BobF") + "\x01\x80" +
                                    userEntry(12, "Carol Long", "Carol"));
    dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Core]\n"
                              "\"Path\"=\"" +
                                  dir.path() +
                                  "Palm\"\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\Preferences]\n"
                                  "\"LastUserName\"=\"Bob\"\n");
    EXPECT_EQ(usersRun(status), "Palm Desktop folder: " + dir.path() +
                                    "Palm\n"
                                    "  index  name        number  folder\n"
                                    "      0  Alice            3  AliceF\n"
                                    "*     1  Bob           4660  BobF\n"
                                    "      2  Carol Long      12  Carol\n"
                                    "* the user who synchronised last\n");
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace folidex::cli
