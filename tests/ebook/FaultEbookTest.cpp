// The e-book batch when the disk lets it down: a destination that cannot be written, a disk that
// fills up, and a source that goes away while the batch runs. The error names the file, the batch
// stops where it says it does, and no existing file is destroyed or left half written.
#include "core/DocLayout.h"
#include "core/Error.h"
#include "ebook/MakeEbooks.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>

using namespace folidex;
using namespace folidex::test;

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().string()] = readAll(e.path().string());
    return files;
}

std::string story(std::size_t size) {
    std::string s;
    std::uint32_t x = 12345;
    while (s.size() < size) { // words that do not repeat much, so the e-book stays large
        x = x * 1103515245u + 12345u;
        s += std::to_string(x >> 8) + (x % 7 ? " " : "\r\n");
    }
    s.resize(size);
    return s;
}

// The e-book task over the list, the window's way (the first failure ends it).
TaskReport convert(std::vector<std::string> list, TaskHost& host, Destination destination = {}) {
    EbookRequest request;
    request.sources = std::move(list);
    request.options.destination = std::move(destination);
    request.setup = windowSetup();
    return makeEbooks(request, host);
}

// The message of the failure that ended the task, or "" when none did.
std::string failureOf(const TaskReport& report) {
    return report.stopped && report.failure() ? report.failure()->message : std::string();
}

} // namespace

TEST(FaultEbook, AnUnwritableDestinationIsAnErrorNamingTheDatabase) {
    TempDir dir;
    // A folder in the place of the database: whoever runs the test, it cannot be written over.
    fs::create_directories(dir.file("c_txt.PDB"));
    const std::string first = dir.write("a.txt", "first text");
    const std::string third = dir.write("c.txt", "third text");
    const auto before = snapshot(dir.path());
    RecordingHost host;
    const std::string failure = failureOf(convert({first, third, dir.write("d.txt", "fourth")}, host));
    EXPECT_NE(failure.find(dir.file("c_txt.PDB")), std::string::npos) << failure;
    // The batch ends there: the first database stays, the fourth is never made.
    EXPECT_TRUE(fs::is_directory(dir.file("c_txt.PDB")));
    EXPECT_TRUE(fs::exists(dir.file("a_txt.PDB")));
    EXPECT_FALSE(fs::exists(dir.file("d_txt.PDB")));
    for (const auto& [path, bytes] : before)
        EXPECT_EQ(readAll(path), bytes) << path;

    // A destination folder on a read-only disk.
    const std::string ro = dir.path() + "ro/";
    fs::create_directories(ro);
    if (::mount("tmpfs", ro.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{ro};
    RecordingHost host2;
    const std::string second = failureOf(convert({first}, host2, {DestinationKind::IntoFolder, ro}));
    EXPECT_NE(second.find(ro + "a_txt.PDB"), std::string::npos) << second;
}

TEST(FaultEbook, AFullDiskKeepsTheOldDatabaseAndLeavesNoPartFile) {
    TempDir dir;
    const std::string small = dir.path() + "small/";
    fs::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};

    const std::string source = small + "novel.txt";
    writeAll(source, story(20000));
    writeAll(small + "novel_txt.PDB", BuildDocDatabase("the old book", "Old", {}));
    // Fill the disk but for a few bytes, so that the new database cannot fit.
    {
        std::string filler(1024, 'f');
        FILE* f = std::fopen((small + "filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(filler.data(), 1, filler.size(), f) == filler.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    const auto before = snapshot(small);
    RecordingHost host;
    const std::string failure = failureOf(convert({source}, host));
    EXPECT_NE(failure.find(small + "novel_txt.PDB"), std::string::npos) << failure;
    EXPECT_EQ(snapshot(small), before) << "a part file was left or the old database changed";
}

TEST(FaultEbook, ASourceRemovedMidBatchIsPassedOver) {
    TempDir dir;
    const std::string a = dir.write("a.txt", "first"), b = dir.write("b.txt", "second"),
                      c = dir.write("c.txt", "third");
    test::RemovingHost host;
    host.victim = b;
    convert({a, b, c}, host);
    EXPECT_TRUE(fs::exists(dir.file("a_txt.PDB")));
    EXPECT_FALSE(fs::exists(dir.file("b_txt.PDB")));
    EXPECT_TRUE(fs::exists(dir.file("c_txt.PDB")));
    EXPECT_EQ(host.written.size(), 2u);
}
