// An e-book made for a Palm Desktop user lands in the user's install queue: the user's Install folder
// under the Palm Desktop folder, and that user's InstallN flag in the registry file.
#include "core/PalmDatabase.h"
#include "ebook/MakeEbooks.h"
#include "palmdesktop/PalmDesktop.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace folidex;
using namespace folidex::test;

// Runs the whole path from a text file to the queue. The registry file gives the Palm Desktop
// folder, the users file there gives Bob's folder and number, and makeEbooks hands the finished
// book to the queue.
TEST(EbookInstall, AnEbookForAUserLandsInItsInstallFolder) {
    TempDir dir;
    const std::string reg = dir.file("registry.reg");
    const ScopedEnv registry("FOLIDEX_REGISTRY", reg);
    dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
                              "\"Path\"=\"" +
                                  dir.path() +
                                  "Palm\"\n\n"
                                  "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager]\n"
                                  "\"Install3\"=dword:00000000\n");
    // Layout: the user count, 12 bytes, then for each user a little-endian number, two more bytes,
    // the name and the folder each after a length byte, and one closing byte; 01 80 marks the next
    // user. The literals are split because a hex escape would swallow a following A or B.
    const std::string users = std::string(1, '\x02') + std::string(12, '\0') + std::string("\x03\0\0\0", 4) +
                              "\x05"
                              "Alice"
                              "\x06"
                              "AliceF" +
                              std::string(1, '\0') + "\x01\x80" + std::string("\x34\x12\0\0", 4) +
                              "\x03"
                              "Bob"
                              "\x04"
                              "BobF" +
                              std::string(1, '\0');
    dir.write("Palm/users.dat", users);
    // Creates Bob's folder: the install makes Install inside it, but not the folder itself.
    dir.write("Palm/BobF/keep", "");
    const std::string source = dir.write("books/story.txt", "Once upon a time.\r\nThe end.\r\n");

    dir.write("tmp/keep", "");
    const ScopedEnv tmpdir("TMPDIR", dir.path() + "tmp/");

    PalmDesktopQueue queue;
    EbookRequest request;
    request.sources = {source};
    // findUser reads the registry and the users file, so both must be in place by now.
    request.options.destination = {DestinationKind::PalmDesktopUser, {}, PalmDesktop().findUser("Bob")};
    request.setup = windowSetup(0, &queue);
    RecordingHost host;
    const TaskReport report = makeEbooks(request, host);

    const std::string queued = dir.path() + "Palm/BobF/Install/story_txt.PDB";
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].outcome, EntryOutcome::Written) << report.entries[0].message;
    EXPECT_TRUE(report.entries[0].queued);
    EXPECT_EQ(report.entries[0].output, queued);
    ASSERT_TRUE(exists(queued));
    const std::string data = readAll(queued);
    EXPECT_EQ(PalmDatabaseView(data).header().typeText(), "TEXt");
    // Staged in the temporary folder and removed once queued: nothing beside the source.
    EXPECT_FALSE(exists(dir.path() + "books/story_txt.PDB"));
    EXPECT_FALSE(exists(dir.path() + "tmp/story_txt.PDB"));
    const std::string text = readAll(reg);
    // Bob's number is stored as 34 12, that is 0x1234 or 4660, and it names the flag.
    EXPECT_NE(text.find("\"Install4660\"=dword:00000001"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Install3\"=dword:00000000"), std::string::npos) << text; // Alice's flag untouched
}
