/*
 * Checks how files are opened, read, described and listed, using real files made in a temporary
 * folder for each test. Opening is tried on pipes, a socket, devices, a folder and a missing name.
 * Bounded reads are then checked while the file is rewritten behind an open InputFile, first
 * directly and then through a ChunkReader. The later tests cover modes, directory listings and the
 * folders worked out from environment variables. Failures are compared as text through errorOf, so
 * the wording of an error is part of what is tested.
 */
#include "platform/InputFile.h"

#include "core/Error.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::errorOf;
using test::TempDir;

// A listening socket's file in dir; closed (the file stays) when the test ends.
struct SocketFile {
    std::string path;
    int fd = -1;
    explicit SocketFile(const std::string& p) : path(p) {
        fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // Copies at most one byte less than sun_path holds, and addr starts zeroed, so the copy
        // stays null-terminated. The path has to fit, since a longer one would be cut and bound
        // under another name.
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        // bind is the call that makes the socket's file appear under path.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    }
    ~SocketFile() { ::close(fd); }
};

TEST(InputFileTest, OnlyRegularFilesOpenAndTheErrorSaysWhatThePathIs) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const SocketFile socket(dir.file("sock"));
    const std::string folder = dir.file("folder");
    ::mkdir(folder.c_str(), 0700);
    // The link is followed when it is opened, so the error expected for it speaks of the pipe
    // behind it.
    const std::string link = dir.file("link-to-pipe");
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);

    // A FIFO with no writer would block an ordinary open for ever; /dev/zero would never end.
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {fifo, "it is a named pipe (FIFO), not a regular file"},
        {link, "it is a named pipe (FIFO), not a regular file"},
        {socket.path, "it is a socket, not a regular file"},
        {folder, "it is a directory, not a regular file"},
        {"/dev/zero", "it is a device, not a regular file"},
        {"/dev/null", "it is a device, not a regular file"},
        {dir.file("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        // Construction alone has to throw; nothing is read from the file.
        const std::string e = errorOf([&] { InputFile in(c.path); });
        // The error quotes the path as it was given, so for the link that is the link's own path
        // and not the pipe's.
        EXPECT_NE(e.find("\"" + c.path + "\""), std::string::npos) << e;
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
        // readFile has to refuse the same paths in exactly the same words as InputFile.
        EXPECT_EQ(errorOf([&] { readFile(c.path); }), e);
    }
    EXPECT_EQ(fileKind(fifo), FileKind::Fifo);
    EXPECT_EQ(fileKind(socket.path), FileKind::Socket);
    EXPECT_EQ(fileKind("/dev/null"), FileKind::Device);
    EXPECT_EQ(fileKind(folder), FileKind::Directory);
    // A missing file is a kind of its own here, not an error.
    EXPECT_EQ(fileKind(dir.file("missing")), FileKind::Missing);
    EXPECT_FALSE(isRegularFile(fifo));
    // A pipe has no meaningful size, so asking for it is an error rather than a zero.
    EXPECT_NE(errorOf([&] { fileSize(fifo); }).find("named pipe"), std::string::npos);
}

TEST(InputFileTest, ReadsAreBoundedByTheSizeAtOpening) {
    TempDir dir;
    const std::string bytes = test::randomBytes(10000, 7);
    const std::string path = dir.write("data.bin", bytes);
    // The size taken here, 10000, bounds the reads that follow, whatever happens to the file
    // later.
    InputFile in(path);
    EXPECT_EQ(in.size(), 10000u);
    EXPECT_EQ(in.read(0, 78), bytes.substr(0, 78));
    EXPECT_EQ(in.read(9990, 100), bytes.substr(9990)); // short at the end
    EXPECT_EQ(in.read(10000, 10), "");
    // Offset plus length would wrap round to 9 here, so a bound checked by that sum would let the
    // read through.
    EXPECT_EQ(in.read(UINT64_MAX, 10), "");

    // Grown after opening: read as it was.
    test::writeAll(path, bytes + "more");
    EXPECT_EQ(in.readAll(), bytes);
    // One byte of the opened size is left at 9999. The file now goes on with the added text, but
    // none of it may follow.
    EXPECT_EQ(in.read(9999, 5), bytes.substr(9999));

    // Shrunk: reported, naming the file, not returned short.
    test::writeAll(path, bytes.substr(0, 500));
    // readAll owes the 10000 bytes of the opened size, and the file holds only 500.
    const std::string e = errorOf([&] { in.readAll(); });
    EXPECT_NE(e.find("\"" + path + "\""), std::string::npos);
    EXPECT_NE(e.find("shorter"), std::string::npos) << e;
    // read, unlike readAll, does come back short: 200 bytes are asked for at 400 and the file now
    // has 100 of them.
    EXPECT_EQ(in.read(400, 200), bytes.substr(400, 100));
}

TEST(InputFileTest, ChunksStreamARangeThroughOneBuffer) {
    TempDir dir;
    const std::string bytes = test::randomBytes(35000, 3);
    const std::string path = dir.write("data.bin", bytes);
    const InputFile in(path);
    // The ranges in turn: the whole file with a length far beyond it, 20000 bytes that are no
    // multiple of the 4096-byte chunk, 5000 bytes of which only 1000 exist after 34000, a start
    // exactly at the end, and a length of zero. The last two must give no piece at all.
    const struct {
        std::uint64_t offset, length;
        std::size_t chunk;
    } cases[] = {{0, UINT64_MAX, 10000}, {123, 20000, 4096}, {34000, 5000, 512}, {35000, 10, 100}, {0, 0, 100}};
    for (const auto& c : cases) {
        ChunkReader chunks(in, c.offset, c.length, c.chunk);
        std::string joined;
        // An empty piece marks the end of the range. piece is only a view, so its bytes are copied
        // into joined before next runs again.
        for (std::string_view piece = chunks.next(); !piece.empty(); piece = chunks.next()) {
            EXPECT_LE(piece.size(), c.chunk);
            joined += piece;
        }
        // substr also stops at the end of the data, which gives the right answer for the lengths
        // that reach too far. It accepts an offset equal to the size, as in the fourth case, but
        // would throw for a larger one.
        EXPECT_EQ(joined, bytes.substr(c.offset, c.length)) << c.offset << " " << c.length;
    }

    // The file is cut to 2000 bytes after the first piece of 1000. The second piece, bytes 1000 to
    // 1999, is still there. The third would start at 2000 although 35000 were promised at opening,
    // so it must throw and not look like a normal end.
    ChunkReader cut(in, 0, UINT64_MAX, 1000);
    cut.next();
    test::writeAll(path, bytes.substr(0, 2000));
    cut.next();
    EXPECT_NE(errorOf([&] { cut.next(); }).find("shorter"), std::string::npos);
}

TEST(FilesTest, ModesAndWhetherTheUserMayWrite) {
    TempDir dir;
    const std::string path = dir.write("f", "abc");
    // Set outright, so that the mode compared below does not depend on the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    EXPECT_EQ(fileMode(path), 0640u);
    EXPECT_EQ(fileSize(path), 3u);
    EXPECT_TRUE(isWritableByUser(path));
    // Read-only by its permissions counts as read-only, for the superuser too.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(isWritableByUser(path));
    // A missing file simply counts as not writable, while asking for its mode is an error.
    EXPECT_FALSE(isWritableByUser(dir.file("missing")));
    EXPECT_NE(errorOf([&] { fileMode(dir.file("missing")); }).find("missing"), std::string::npos);
}

TEST(FilesTest, ListsADirectoryWithWhatEachEntryIs) {
    TempDir dir;
    dir.write("a.txt", "a");
    ::mkdir(dir.file("sub").c_str(), 0700);
    // The link texts are relative and so are resolved from the folder the links lie in.
    ASSERT_EQ(::symlink("a.txt", dir.file("to-file").c_str()), 0);
    ASSERT_EQ(::symlink("sub", dir.file("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    ::mkfifo(dir.file("pipe").c_str(), 0600);
    // Keyed by name, so the order in which the folder is listed does not matter.
    std::map<std::string, std::pair<FileKind, bool>> got;
    for (const DirectoryEntry& e : listDirectory(dir.path()))
        got[e.name] = {e.kind, e.link};
    // For a link the kind is that of what it leads to, and the flag tells that it is a link. A
    // dangling link is therefore listed as Missing instead of being left out.
    const std::map<std::string, std::pair<FileKind, bool>> want = {
        {"a.txt", {FileKind::Regular, false}},   {"sub", {FileKind::Directory, false}},
        {"to-file", {FileKind::Regular, true}},  {"to-sub", {FileKind::Directory, true}},
        {"dangling", {FileKind::Missing, true}}, {"pipe", {FileKind::Fifo, false}}};
    EXPECT_EQ(got, want);
    EXPECT_NE(errorOf([&] { listDirectory(dir.file("none")); }).find(dir.file("none")), std::string::npos);
}

TEST(FilesTest, HomeDocumentsAndEnvironment) {
    TempDir dir;
    const std::string home = dir.file("home");
    ::mkdir(home.c_str(), 0700);
    // Both variables point into the temporary folder, so the settings of whoever runs the test
    // have no influence.
    const test::ScopedEnv h("HOME", home);
    const test::ScopedEnv x("XDG_CONFIG_HOME", dir.file("config"));
    EXPECT_EQ(homeDirectory(), home + "/");
    EXPECT_EQ(documentsDirectory(), home + "/"); // no setting, no Documents

    ::mkdir((home + "/Documents").c_str(), 0700);
    EXPECT_EQ(documentsDirectory(), home + "/Documents/");

    // The desktop's setting wins once its folder exists.
    dir.write("config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The setting already names Dokumente, but that folder does not exist yet, so the answer stays
    // with Documents.
    EXPECT_EQ(documentsDirectory(), home + "/Documents/");
    ::mkdir((home + "/Dokumente").c_str(), 0700);
    // The earlier answers must not be remembered, and $HOME inside the setting stands for the home
    // set above.
    EXPECT_EQ(documentsDirectory(), home + "/Dokumente/");

    const test::ScopedEnv empty("FOLIDEX_TEST_EMPTY", "");
    // nullptr makes the variable unset, which has to read back as no value rather than as a
    // string.
    const test::ScopedEnv unset("FOLIDEX_TEST_UNSET", nullptr);
    EXPECT_EQ(environmentVariable("FOLIDEX_TEST_EMPTY"), std::optional<std::string>(""));
    EXPECT_EQ(environmentVariable("FOLIDEX_TEST_UNSET"), std::nullopt);
    EXPECT_EQ(environmentVariable("HOME"), std::optional<std::string>(home));
}

} // namespace
} // namespace folidex
