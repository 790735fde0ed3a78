/*
 * Checks how PalmDesktop finds its folder and users from registry keys and a binary users file,
 * and how install copies a book into a user's Install folder and raises that user's flag for
 * HotSync. The helpers entry and usersFile build the users file byte by byte, and the fixtures
 * point the program at a registry file or a Wine prefix inside a temporary folder. Keys, users
 * file and user folders have to be written before a PalmDesktop is constructed or a book
 * installed, since the object works with what it read at the start.
 */
#include "palmdesktop/PalmDesktop.h"

#include "core/DocLayout.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace folidex;
using folidex::test::exists;
using folidex::test::readAll;
using folidex::test::TempDir;

namespace {

// One users-file entry, byte by byte; `unused` is the byte after the folder name.
std::string entry(std::uint16_t number, std::string_view name, std::string_view folder, char unused = '\x07') {
    std::string e;
    // The low byte comes first: 4660 is 0x1234 and is written as 34 12.
    e.push_back(static_cast<char>(number & 0xFF));
    e.push_back(static_cast<char>(number >> 8));
    e += std::string("\x01\x80", 2); // not read: a marker here must not matter
    e.push_back(static_cast<char>(name.size()));
    e += name;
    e.push_back(static_cast<char>(folder.size()));
    e += folder;
    e.push_back(unused);
    return e;
}

// The count, 12 bytes not read, then the entries with the given bytes between them.
std::string usersFile(int count, const std::vector<std::string>& entries, std::string_view between) {
    std::string f(1, static_cast<char>(count));
    // The skipped bytes hold the marker pair 01 80 twice, so a reader that starts scanning too
    // early would find users here.
    f += std::string("\x01\x80\x01\x80\0\0\0\0\0\0\0\0", 12);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            f += between;
        f += entries[i];
    }
    return f + std::string("\0\0\0", 3);
}

// After the byte that ends an entry: 0x80 (which must not pair with that byte when it is 0x01), a
// 0x01 0x01 0x80 run that is no marker, then the marker.
const std::string kBetween("\x80\x01\x01\x80\x33\x01\x80", 7);

// "Bob" stands at 1 and 3 with "bob" between them, which separates the first match from the last
// and an exact comparison from one that ignores case. The first two entries end in 0x01 so that
// the 0x80 opening kBetween follows it directly.
std::vector<std::string> fourUsers() {
    return {entry(3, "Alice", "AliceF", '\x01'), entry(4660, "Bob", "BobF", '\x01'), entry(7, "bob", "Bob2"),
            entry(9, "Bob", "Bob3")};
}

// A Palm Desktop set up through a registry file of the test's own. No user folder is made here: a
// test that installs a book creates the folder it needs, usually by writing a file named keep into
// it.
class PalmDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { m_palm = m_dir.path() + "Palm"; }

    // A registry file with Palm Desktop keys under base; lastUser and path as the values.
    void writeRegistry(std::string_view base, std::string_view lastUser, std::string_view path, bool hotSyncKey = true,
                       std::string_view extra = {}) {
        // The text replaces the whole registry file, so a second call also removes the keys of an
        // earlier base. Without hotSyncKey the key that holds the InstallN flags is left out.
        std::string r = "Windows Registry Editor Version 5.00\n\n";
        const std::string k = "[HKEY_CURRENT_USER\\Software\\" + std::string(base) + "\\Pilot Desktop";
        r += k + "\\Preferences]\n\"LastUserName\"=\"" + std::string(lastUser) + "\"\n\n";
        r += k + "\\Core]\n\"Path\"=\"" + std::string(path) + "\"\n\n";
        if (hotSyncKey)
            r += k + "\\HotSync Manager]\n\n";
        r += extra;
        folidex::test::writeAll(m_dir.file("registry.reg"), r);
    }
    void writeUsers(std::string_view bytes) { m_dir.write("Palm/users.dat", bytes); }
    std::string registryText() const { return readAll(m_dir.file("registry.reg")); }

    // Declared first because the environment variable below takes its path from this folder;
    // members are constructed in this order and destroyed in reverse.
    TempDir m_dir;
    folidex::test::ScopedEnv m_registry{"FOLIDEX_REGISTRY", m_dir.file("registry.reg")};
    std::string m_palm;
};

} // namespace

TEST(ReadUsersFile, ScansForTheMarkerAndKeepsTheLastEqualName) {
    int last = 0;
    // The third argument receives the index of the entry that matches the given name.
    const auto users = PalmDesktop::readUsersFile(usersFile(4, fourUsers(), kBetween), "Bob", last);
    ASSERT_EQ(users.size(), 4u);
    EXPECT_EQ(users[1].userNumber, 4660);
    EXPECT_EQ(std::string(users[2].name.data()), "bob");
    EXPECT_EQ(std::string(users[3].directory.data()), "Bob3");
    EXPECT_EQ(last, 3); // "Bob" at 1 and 3, the later counts; "bob" at 2 differs in case

    last = 0;
    // The count byte decides: with 0 in it the four entries that follow are not read.
    EXPECT_TRUE(PalmDesktop::readUsersFile(usersFile(0, fourUsers(), kBetween), "Bob", last).empty());
    EXPECT_TRUE(PalmDesktop::readUsersFile("", "Bob", last).empty());
    EXPECT_EQ(last, 0);
}

TEST(ReadUsersFile, KeepsTheWholeUsersOfAFileCutShortAndCutsLongNames) {
    const std::string full = usersFile(4, fourUsers(), kBetween);
    // The first "BobF" is the second user's folder. Its four letters and the byte after them end
    // that entry, so a file cut exactly here holds two whole users and one byte less holds one.
    const std::size_t secondEnds = full.find("BobF") + 5; // folder and the unused byte
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        int last = 0;
        const auto users = PalmDesktop::readUsersFile(std::string_view(full).substr(0, cut), "Bob", last);
        if (cut == secondEnds) {
            EXPECT_EQ(users.size(), 2u);
        }
        if (cut == secondEnds - 1) {
            EXPECT_EQ(users.size(), 1u);
        }
        EXPECT_LE(users.size(), 4u);
        // After any cut, last must still be a usable index, or 0 when no user was read; the
        // maximum with 1 covers the empty list.
        EXPECT_LT(last, static_cast<int>(std::max<std::size_t>(users.size(), 1)));
    }
    int last = 0;
    const std::string longName(40, 'N');
    const auto users =
        PalmDesktop::readUsersFile(usersFile(1, {entry(1, longName, std::string(200, 'd'))}, ""), "", last);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(std::string(users[0].name.data()), std::string(31, 'N'));
    EXPECT_EQ(std::string(users[0].directory.data()), std::string(31, 'd'));
}

TEST_F(PalmDesktopTest, ReadsTheUsersOfTheFirstBaseKeyThatOpens) {
    writeRegistry("U.S. Robotics", "Bob", m_palm);
    writeUsers(usersFile(4, fourUsers(), kBetween));
    PalmDesktop data;
    EXPECT_EQ(data.userCount(), 4);
    // "Bob" from the registry selects the later of the two equal names, as in readUsersFile.
    EXPECT_EQ(data.lastUserIndex(), 3);
    EXPECT_EQ(data.desktopPath(), m_palm);
    EXPECT_EQ(data.userName(0), "Alice");
    EXPECT_EQ(data.userDirectory(1), "BobF");
    // Indexes outside the list, below or above, give 0 or an empty string and do not throw.
    EXPECT_EQ(data.userNumber(-1), 0);
    EXPECT_EQ(data.userName(4), "");
    EXPECT_EQ(data.userDirectory(4), "");
    EXPECT_EQ(data.userNumber(4), 0);

    // "Software\U.S. Robotics" without its "Pilot Desktop" keys still wins over "Software\Palm Computing".
    writeRegistry("Palm Computing", "Bob", m_palm, true, "[HKEY_CURRENT_USER\\Software\\U.S. Robotics]\n");
    // The base key is chosen because it exists, before anything under it is looked at, so there is
    // no second try with the complete keys of the other base.
    EXPECT_EQ(PalmDesktop().userCount(), 0);
    writeRegistry("Palm Computing", "Alice", m_palm);
    PalmDesktop second;
    EXPECT_EQ(second.userCount(), 4);
    EXPECT_EQ(second.lastUserIndex(), 0);
}

TEST_F(PalmDesktopTest, ValuesThatDoNotFitTheirBuffersAreNotRead) {
    writeUsers(usersFile(1, {entry(1, std::string(32, 'L'), "F")}, ""));
    writeRegistry("U.S. Robotics", std::string(32, 'L'), m_palm); // 32 bytes: no room for the NUL
    PalmDesktop longName;
    // The name that is too long is dropped on its own; the path is still used and the users are
    // still read.
    EXPECT_EQ(longName.userCount(), 1);
    EXPECT_EQ(longName.lastUserName(), "");

    const std::string deep = m_palm + "/" + std::string(250, 'x'); // 256 bytes and more
    writeRegistry("U.S. Robotics", "L", deep);
    EXPECT_EQ(PalmDesktop().userCount(), 0);
    // A path that is too long is not cut but left empty, since a shortened one would name a
    // different folder.
    EXPECT_EQ(PalmDesktop().desktopPath(), "");

    writeRegistry("U.S. Robotics", "L", m_dir.path() + "NoPalmHere");
    EXPECT_EQ(PalmDesktop().userCount(), 0); // no users file
}

// The text of the Error that f throws; empty when it throws none.
template <class F> std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

TEST_F(PalmDesktopTest, InstallQueuesTheBookForTheUser) {
    writeRegistry("U.S. Robotics", "Bob", m_palm);
    writeUsers(usersFile(4, fourUsers(), kBetween));
    const std::string ebook = BuildDocDatabase("A story.\n", "My Book", {});
    const std::string book = m_dir.write("out/My Book.pdb", ebook);
    // An existing folder, and a book still waiting in it under that name: kept, the copy takes the
    // next free name.
    m_dir.write("Palm/BobF/Install/My Book.pdb", "old bytes");
    m_dir.write("Palm/BobF/Install/My Book1.pdb", "older bytes");

    PalmDesktop data;
    // "My Book.pdb" and "My Book1.pdb" are taken, so the number rises to 2. The returned path
    // tells the caller which name was used.
    EXPECT_EQ(data.install(1, book), m_palm + "/BobF/Install/My Book2.pdb");
    EXPECT_EQ(readAll(m_palm + "/BobF/Install/My Book2.pdb"), ebook);
    EXPECT_EQ(readAll(m_palm + "/BobF/Install/My Book.pdb"), "old bytes");
    EXPECT_EQ(readAll(m_palm + "/BobF/Install/My Book1.pdb"), "older bytes");
    EXPECT_TRUE(exists(book)); // a copy: the caller removes its staged file
    RegistryKey hotSync =
        Registry::openKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager");
    // The flag carries the user number from the users file, 4660 for index 1, and not the index.
    EXPECT_EQ(hotSync.readDword("Install4660").value, 1u);
    EXPECT_NE(registryText().find("\"Install4660\"=dword:00000001"), std::string::npos);

    // The Install folder is made; its parent never is.
    m_dir.write("Palm/AliceF/keep", "");
    EXPECT_EQ(data.install(0, book), m_palm + "/AliceF/Install/My Book.pdb");
    EXPECT_TRUE(exists(m_palm + "/AliceF/Install/My Book.pdb"));
    // Read through the key opened before this install, so the handle must see the new value.
    EXPECT_EQ(hotSync.readDword("Install3").value, 1u);
    const std::string missing = errorOf([&] { data.install(2, book); }); // Palm/Bob2 does not exist
    EXPECT_NE(missing.find(book), std::string::npos) << missing;
    EXPECT_FALSE(exists(m_palm + "/Bob2"));
    // User 7 is the one without a folder: when the copy cannot be made, the flag must not be
    // raised either, or HotSync would be told of a book that is not there.
    EXPECT_FALSE(hotSync.hasValue("Install7"));
}

TEST_F(PalmDesktopTest, InstallRefusesWhatIsNotAUsersQueue) {
    writeRegistry("U.S. Robotics", "", m_palm);
    // The second user's folder is "..", which would put Install beside the Palm folder instead of
    // inside it.
    writeUsers(usersFile(2, {entry(1, "A", "A"), entry(2, "Up", "..")}, kBetween));
    const std::string book = m_dir.write("b.pdb", "x");
    {
        PalmDesktop data;
        ASSERT_EQ(data.userCount(), 2);
        // With two users the valid indexes are 0 and 1, so -1 and 2 lie just outside the list.
        for (const int index : {-1, 2, 1}) { // 1: ".." would leave the Palm Desktop folder
            SCOPED_TRACE(index);
            const std::string error = errorOf([&] { data.install(index, book); });
            EXPECT_NE(error.find(book), std::string::npos) << error;
        }
        EXPECT_FALSE(exists(m_palm + "/Install"));
        EXPECT_FALSE(exists(m_dir.path() + "Install"));
    }
    writeUsers(usersFile(0, {}, ""));
    PalmDesktop none;
    EXPECT_EQ(none.userCount(), 0);
    // 0 is also the answer when there are no users, so it does not prove that user 0 exists;
    // install must check the count itself.
    EXPECT_EQ(none.lastUserIndex(), 0);
    EXPECT_THROW(none.install(0, book), Error);
    EXPECT_EQ(registryText().find("Install0"), std::string::npos);
}

TEST_F(PalmDesktopTest, InstallReportsAPalmDesktopThatWentAway) {
    // The last argument leaves out the HotSync Manager key, while the path and the users can still
    // be read.
    writeRegistry("U.S. Robotics", "", m_palm, false);
    writeUsers(usersFile(1, {entry(5, "A", "A")}, ""));
    m_dir.write("Palm/A/keep", "");
    const std::string book = m_dir.write("b.pdb", "x");
    PalmDesktop data;

    // No HotSync Manager key: an error naming the file; the copy is made before the key is looked at.
    const std::string noHotSync = errorOf([&] { data.install(0, book); });
    EXPECT_NE(noHotSync.find(book), std::string::npos) << noHotSync;
    EXPECT_TRUE(exists(m_palm + "/A/Install/b.pdb"));

    // The object was constructed before the keys went away and still holds the folder and the
    // users, so the copy succeeds and the error comes from the registry step. Here the base key
    // itself is gone, which gives a different message from the missing HotSync Manager key above.
    ASSERT_TRUE(Registry::deleteKey(RegistryRoot::CurrentUser, "Software\\U.S. Robotics"));
    // Removing the first copy frees the name and makes the last check prove that a new copy was
    // written.
    removeFile(m_palm + "/A/Install/b.pdb");
    EXPECT_EQ(errorOf([&] { data.install(0, book); }), "The Palm Desktop software is not correctly installed.");
    EXPECT_TRUE(exists(m_palm + "/A/Install/b.pdb")); // copied before the registry was looked at
}

TEST_F(PalmDesktopTest, InstallUserIsANameOrAnIndex) {
    writeRegistry("U.S. Robotics", "", m_palm);
    writeUsers(usersFile(4, fourUsers(), kBetween));
    PalmDesktop data;
    // A lookup by name takes the first equal entry, 1, whereas the last user from the registry
    // resolves to the later one, 3. To reach the second "Bob" a caller has to give the index.
    EXPECT_EQ(data.findUser("Bob"), 1);
    EXPECT_EQ(data.findUser("bob"), 2);
    EXPECT_EQ(data.findUser("3"), 3);
    // In turn: an index past the last user, a negative one, a name in the wrong case, an empty
    // text, and a number with a letter after it, which must not be read as 1.
    for (const char* bad : {"4", "-1", "BOB", "", "1x"})
        EXPECT_THROW(data.findUser(bad), Error) << bad;

    m_dir.write("Palm/Bob3/keep", "");
    PalmDesktopQueue queue;
    EXPECT_EQ(queue.userCount(), 4);
    // The index comes from one object and is used by another; that holds because both read the
    // same users file.
    EXPECT_EQ(queue.install(data.findUser("3"), m_dir.write("q.pdb", "q")), m_palm + "/Bob3/Install/q.pdb");
    EXPECT_TRUE(exists(m_palm + "/Bob3/Install/q.pdb"));
}

// Palm Desktop installed in a Wine prefix made by hand: the keys in its user.reg, C: in drive_c.
class PalmDesktopUnderWine : public ::testing::Test {
protected:
    PalmDesktopUnderWine() {
        // Wine doubles the backslashes of key names in user.reg, and the C++ literal doubles them
        // once more.
        const std::string keys = "Software\\\\Palm Computing\\\\Pilot Desktop\\\\";
        folidex::test::makeWinePrefix(m_prefix, "[" + keys +
                                                    "Core] 1700000000\n#time=1da0\n"
                                                    "\"Path\"=\"C:\\\\Program Files\\\\Palm\"\n\n"
                                                    "[" +
                                                    keys +
                                                    "HotSync Manager] 1700000000\n#time=1da0\n"
                                                    "\"Install3\"=dword:00000000\n\n"
                                                    "[" +
                                                    keys +
                                                    "Preferences] 1700000000\n#time=1da0\n"
                                                    "\"LastUserName\"=\"M\\x00fcller\"\n");
        // The users file holds names in the ANSI code page; on disk Wine keeps them as UTF-8.
        m_dir.write("wine/drive_c/Program Files/Palm/users.dat",
                    usersFile(2, {entry(3, "Alice", "AliceF"), entry(4660, "M\xFCller", "M\xFCller")}, kBetween));
        m_dir.write("wine/drive_c/Program Files/Palm/AliceF/keep", "");
        // The folder name as UTF-8, where the letter FC of the users file becomes C3 BC.
        // Installing for this user works only if the name is converted from the code page first.
        m_dir.write("wine/drive_c/Program Files/Palm/M\xC3\xBCller/keep", "");
    }
    std::string userReg() const { return readAll(m_prefix + "/user.reg"); }

    TempDir m_dir;
    std::string m_prefix = m_dir.file("wine");
    // Names a settings file that is not written here, so the keys are taken from the prefix until
    // a test creates it.
    folidex::test::ScopedEnv m_registry{"FOLIDEX_REGISTRY", m_dir.file("registry.reg")};
    folidex::test::ScopedEnv m_wine{"WINEPREFIX", m_prefix};
    folidex::test::ScopedEnv m_codePage{"FOLIDEX_CODEPAGE", "windows-1252"};
    // The files are written under drive_c, but the program reaches the same folder through the
    // drive letter in dosdevices, so expected paths take this form.
    std::string m_palm = m_prefix + "/dosdevices/c:/Program Files/Palm";
};

TEST_F(PalmDesktopUnderWine, UsersAndInstallQueueComeFromThePrefix) {
    const std::string before = userReg();
    const std::string book = m_dir.write("book.pdb", "book");
    const PalmDesktop data;
    ASSERT_EQ(data.userCount(), 2);
    // The registry spells the letter as \x00fc and the users file as the byte FC; both must come
    // to the same name for index 1 to be found.
    EXPECT_EQ(data.lastUserIndex(), 1);
    EXPECT_EQ(data.desktopPath(), m_palm);
    EXPECT_EQ(data.keysLocation(), "the Wine prefix " + m_prefix);

    EXPECT_EQ(data.install(1, book), m_palm + "/M\xC3\xBCller/Install/book.pdb");
    EXPECT_EQ(readAll(m_palm + "/M\xC3\xBCller/Install/book.pdb"), "book");
    const std::string line = "\"Install3\"=dword:00000000\n";
    std::string expected = before;
    // The whole file is compared, so the other keys, their time stamps and the order of the lines
    // have to stay. A new flag goes on the line after the existing one.
    expected.insert(expected.find(line) + line.size(), "\"Install4660\"=dword:00000001\n");
    EXPECT_EQ(userReg(), expected) << "only the flag's line is new";
    // Alice is user 3 and her flag is already in the file as 0, so its line is changed in place
    // and no second one is added.
    data.install(0, book);
    expected.replace(expected.find(line), line.size(), "\"Install3\"=dword:00000001\n");
    EXPECT_EQ(userReg(), expected);
}

TEST_F(PalmDesktopUnderWine, NothingIsQueuedWhileWineRuns) {
    const std::string before = userReg();
    const std::string book = m_dir.write("book.pdb", "book");
    const PalmDesktop data;
    std::string error;
    {
        // The inner block ends the pretended server before the last check, where the same
        // PalmDesktop object installs without an error.
        folidex::test::FakeWineServer server(m_prefix);
        error = errorOf([&] { data.install(0, book); });
    }
    EXPECT_NE(error.find("Cannot queue \"" + book + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("Wine is running on the prefix " + m_prefix), std::string::npos) << error;
    // Running Wine is noticed before the copy is made, in contrast to a missing HotSync Manager
    // key, which leaves the copy in the folder.
    EXPECT_FALSE(exists(m_palm + "/AliceF/Install"));
    EXPECT_EQ(userReg(), before);
    EXPECT_EQ(errorOf([&] { data.install(0, book); }), "") << "once it has ended";
}

TEST_F(PalmDesktopUnderWine, TheSettingsKeysComeFirst) {
    // A lone Core key in the settings file is enough to win over the complete keys in the prefix.
    // Its folder does not exist, so there are no users, and the prefix is not used as a fallback.
    m_dir.write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                                "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
                                "\"Path\"=\"" +
                                    m_dir.file("nowhere") + "\"\n");
    const PalmDesktop data;
    EXPECT_EQ(data.userCount(), 0);
    EXPECT_EQ(data.desktopPath(), m_dir.file("nowhere"));
    EXPECT_EQ(data.keysLocation(), m_dir.file("registry.reg"));
}
