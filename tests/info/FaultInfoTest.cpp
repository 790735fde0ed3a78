// The header reader and writer on a database cut at every length of its header and record list: a
// file too short for a header is an error naming the file, and a save into it writes nothing. A save
// onto a read-only disk is an error naming the file too.
#include "core/DocLayout.h"
#include "core/Error.h"
#include "info/HeaderInfo.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>

using namespace folidex;
using namespace folidex::test;

TEST(FaultInfo, HeaderCutAtEveryLength) {
    TempDir dir;
    const std::string whole = BuildDocDatabase(std::string(9000, 'x'), "Cut", DocBookOptions{});
    // Its four records are listed up to byte 110; the first one starts at byte 128, the last at lastStart.
    const std::size_t lastStart = PalmDatabaseView(whole).entry(3).offset;
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 130; ++length)
        lengths.push_back(length);
    lengths.insert(lengths.end(), {lastStart - 1, lastStart, whole.size()});
    for (const std::size_t length : lengths) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string cut = dir.write("cut.pdb", whole.substr(0, length));
        SilentTaskHost host;
        HeaderEdit edit;
        edit.title = "New";
        try {
            const auto info = readHeader(cut);
            ASSERT_GE(length, 78u);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->title, "Cut");
            // Saved only where the header, its record list and every record's start fit the file:
            // nothing else is taken for a whole database.
            EXPECT_EQ(info->notWhole.empty(), length >= lastStart) << info->notWhole;
            const TaskReport saved = writeHeader({cut, edit, windowSetup()}, host);
            EXPECT_EQ(saved.failure() == nullptr, length >= lastStart)
                << (saved.failure() ? saved.failure()->message : "");
            EXPECT_EQ(readAll(cut).size(), length);
            if (saved.failure()) {
                EXPECT_NE(saved.failure()->message.find(cut), std::string::npos) << saved.failure()->message;
                EXPECT_EQ(readAll(cut), whole.substr(0, length));
            }
        } catch (const Error& e) {
            EXPECT_LT(length, 78u);
            EXPECT_NE(std::string(e.what()).find(cut), std::string::npos) << e.what();
            ASSERT_TRUE(writeHeader({cut, edit, windowSetup()}, host).failure());
            EXPECT_EQ(readAll(cut), whole.substr(0, length));
        }
    }
}

TEST(FaultInfo, ASaveOntoAReadOnlyDiskNamesTheFileAndChangesNothing) {
    TempDir dir;
    const std::string ro = dir.path() + "ro/";
    std::filesystem::create_directories(ro);
    if (::mount("tmpfs", ro.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{ro};
    const std::string book = BuildDocDatabase("text", "Old", DocBookOptions{});
    writeAll(ro + "book.pdb", book);
    ASSERT_EQ(::mount("tmpfs", ro.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    HeaderEdit edit;
    edit.title = "New";
    SilentTaskHost host;
    const TaskReport report = writeHeader({ro + "book.pdb", edit, windowSetup()}, host);
    ASSERT_TRUE(report.failure()) << "a header was saved onto a read-only disk";
    EXPECT_NE(report.failure()->message.find(ro + "book.pdb"), std::string::npos) << report.failure()->message;
    EXPECT_EQ(readAll(ro + "book.pdb"), book);
    EXPECT_FALSE(report.closing);
}
