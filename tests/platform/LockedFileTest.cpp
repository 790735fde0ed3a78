/*
 * Tests that a file can be read, changed and written back under a lock without losing another
 * writer's change. Forked processes, a second opening in the same process and a waiting thread
 * compete for the lock. The tests also fix how long an opener waits, what its error says and which
 * files are refused at opening.
 */
#include "platform/LockedFile.h"

#include "core/Bytes.h"
#include "core/Error.h"
#include "support/TestSupport.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folidex {
namespace {

using namespace std::chrono_literals;
using test::errorOf;
using test::TempDir;

// Adds one to the 4-byte counter at offset, by reading the whole header and writing it back, as a
// header edit does.
void bump(const std::string& path, std::size_t offset) {
    // The lock is taken before the read and held until file is destroyed, after the write. Without
    // that, two processes could read the same header, and the later write would undo the earlier
    // one.
    LockedFile file(path, LockedFile::kWaitForever);
    Bytes header = file.read(0, 78);
    putBE(header, offset, ByteReader(header).readBE(offset, 4) + 1, 4);
    file.write(0, header);
}

TEST(LockedFileTest, TwoProcessesChangingDifferentFieldsLoseNothing) {
    TempDir dir;
    const std::string path = dir.write("book.pdb", std::string(78, '\0') + "records");
    constexpr int kEdits = 300;
    std::vector<pid_t> pids;
    // One child for each counter. The counters do not overlap, being bytes 36 to 39 and 40 to 43,
    // but both children write back all 78 bytes.
    for (std::size_t offset : {36u, 40u}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0; i < kEdits; ++i)
                bump(path, offset);
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string bytes = test::readAll(path);
    const ByteReader r(bytes);
    // A count below 300 would mean that an edit was overwritten.
    EXPECT_EQ(r.readBE(36, 4), static_cast<std::uint32_t>(kEdits));
    EXPECT_EQ(r.readBE(40, 4), static_cast<std::uint32_t>(kEdits));
    EXPECT_EQ(bytes.substr(78), "records");
}

TEST(LockedFileTest, WaitsUpToItsLimit) {
    TempDir dir;
    const std::string path = dir.write("book.pdb", std::string(78, 'x'));
    auto held = std::make_unique<LockedFile>(path);
    const auto start = std::chrono::steady_clock::now();
    // Refused although the same process holds the first lock, so the lock has to belong to the
    // opening and not to the process.
    EXPECT_EQ(errorOf([&] { LockedFile second(path, 100ms); }),
              "Cannot write file \"" + path + "\": another program is changing it");
    // Giving up before the limit would be wrong too.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_NE(errorOf([&] { LockedFile second(path, 0ms); }).find("another program"), std::string::npos);

    // Waiting for ever ends when the holder lets go.
    auto waiter = std::async(std::launch::async, [&] {
        LockedFile second(path, LockedFile::kWaitForever);
        second.write(0, "B");
    });
    // Still blocked after 50 ms, as held has not been released.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    // Written while the lock is still held, so the waiter's B has to land after this A.
    held->write(0, "A");
    held.reset();
    // get also rethrows what the waiting thread may have thrown.
    waiter.get();
    EXPECT_EQ(test::readAll(path).substr(0, 1), "B");
}

TEST(LockedFileTest, OnlyAWritableRegularFileOpens) {
    TempDir dir;
    const std::string readOnly = dir.write("ro.pdb", std::string(78, 'x'));
    ::chmod(readOnly.c_str(), 0444);
    const std::string fifo = dir.file("pipe.pdb");
    ::mkfifo(fifo.c_str(), 0600);
    EXPECT_EQ(errorOf([&] { LockedFile f(readOnly); }), "Cannot write file \"" + readOnly + "\": it is read-only");
    EXPECT_EQ(errorOf([&] { LockedFile f(fifo); }),
              "Cannot write file \"" + fifo + "\": it is a named pipe (FIFO), not a regular file");
    EXPECT_NE(errorOf([&] { LockedFile f(dir.file("none.pdb")); }).find("none.pdb"), std::string::npos);
    EXPECT_EQ(test::readAll(readOnly), std::string(78, 'x'));
}

} // namespace
} // namespace folidex
