// SIGKILL at every named point of a long write: the target is always the old file whole or the new
// file whole, and no temporary stays behind.
#include "platform/Files.h"
#include "platform/Leftovers.h"
#include "platform/OutputFile.h"
#include "support/KillHarness.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <iostream>

namespace folidex {
namespace {

using test::KillTestCase;
using test::KillTestResult;
using test::TempDir;

// The new bytes written as a task produces them: in pieces, through the streaming writer.
void writeInPieces(const std::string& target, const std::string& bytes) {
    OutputFile out(target);
    for (std::size_t at = 0; at < bytes.size(); at += 65536)
        out.write(std::string_view(bytes).substr(at, 65536));
    out.commit();
}

// Replacing a file, with unnamed temporaries and with the named ones of file systems without them.
class KillWhileReplacing : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Temporaries, KillWhileReplacing, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Named" : "Unnamed"; });

TEST_P(KillWhileReplacing, LeavesTheOldOrTheNewFileWhole) {
    const bool named = GetParam();
    TempDir dir;
    KillTestCase c;
    c.target = dir.file("book.pdb");
    c.oldBytes = test::randomBytes(1 << 20, 11);
    c.newBytes = test::randomBytes(3 << 20, 12);
    c.write = [&] {
        testing::forceNamedTemporaries(named);
        writeInPieces(c.target, c.newBytes);
    };
    c.sweep = [](const std::string& folder) { return sweepLeftovers(folder); };
    const KillTestResult r = runKillTest(c);
    std::cout << (named ? "named temporaries: " : "unnamed temporaries: ") << r.summary() << '\n';
    EXPECT_TRUE(r.failures.empty()) << r.summary();
    // Begun, 48 pieces of 64 KB, then put in place (unnamed: through a name beside it).
    EXPECT_EQ(r.runs, r.points);
    EXPECT_EQ(r.points, 1 + 48 + (named ? 1 : 2));
    EXPECT_EQ(r.oldWhole, r.points - 1);
    EXPECT_EQ(r.newWhole, 1);
    // Unnamed, only the instant between linking the finished file and renaming it over the old one
    // has a name to leave; named, every moment before the rename.
    EXPECT_EQ(r.leftoversSwept, named ? r.points - 1 : 1);
}

TEST(KillTest, ClaimingANewNumberedName) {
    TempDir dir;
    KillTestCase c;
    c.target = dir.file("book.PDB");
    c.newBytes = test::randomBytes(3 << 20, 21);
    c.write = [&] {
        OutputFile out(c.target,
                       OutputOptions::numbered([&](int n) { return dir.file("book" + std::to_string(n) + ".PDB"); }));
        out.write(c.newBytes);
        out.commit();
    };
    const KillTestResult r = runKillTest(c);
    std::cout << "numbered: " << r.summary() << '\n';
    EXPECT_TRUE(r.failures.empty()) << r.summary();
    EXPECT_EQ(r.newWhole, 1); // the last point, once it is named
}

} // namespace
} // namespace folidex
