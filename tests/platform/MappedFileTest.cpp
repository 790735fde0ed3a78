/*
 * Maps files into memory and checks that a file cut short behind its mapping gives zero bytes and
 * a later error instead of a crash. Touching a mapped page wholly past the end of its file
 * normally raises SIGBUS, which would end the test run. Files that cannot be mapped as regular
 * ones must be refused at construction.
 */
#include "platform/MappedFile.h"

#include "core/Error.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::TempDir;

TEST(MappedFile, BytesAsTheFileHoldsThemAndNoCrashWhenItShrinks) {
    TempDir dir;
    const std::string data = test::randomBytes(3 << 20, 7);
    const std::string path = dir.write("source.txt", data);
    {
        // Has a scope of its own, so this mapping is gone before the file is cut.
        const MappedFile whole(path);
        EXPECT_EQ(whole.bytes(), data);
        EXPECT_NO_THROW(whole.checkWhole());
    }
    const MappedFile mapped(path);
    ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0); // another program cuts it short
    // Reading on past the new end gives zero bytes, not a crash; the owner hears of it.
    const std::string_view bytes = mapped.bytes();
    EXPECT_EQ(bytes.substr(0, 1 << 20), std::string_view(data).substr(0, 1 << 20));
    // Adds up the last 2 MiB as unsigned values. None can cancel another, so a sum of zero means
    // that each byte is zero.
    EXPECT_EQ(std::accumulate(bytes.begin() + (1 << 20), bytes.end(), 0L,
                              [](long sum, char c) { return sum + static_cast<unsigned char>(c); }),
              0L);
    try {
        mapped.checkWhole();
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }

    EXPECT_EQ(MappedFile(dir.write("empty", "")).bytes(), "");
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(MappedFile{fifo}, Error);
    EXPECT_THROW(MappedFile{dir.path()}, Error);
}

} // namespace
} // namespace folidex
