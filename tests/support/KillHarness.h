#pragma once
// Kills a writer at the named points of its work (platform/Cleanup.h, killPoint) and checks that
// nothing was lost: after each kill the target holds either its old bytes whole or the new bytes
// whole, and the folders hold nothing new that the next run's sweep does not remove. The points are
// those after every step that changes what is on disk, so every state a kill can leave on disk is
// reached, and the same on every machine, however busy.
//
//     KillTestCase c;
//     c.target = dir.file("book.pdb");
//     c.oldBytes = ...; c.newBytes = ...;
//     c.write = [&] { writeFileAtomic(c.target, c.newBytes); };   // or a whole command, in-process
//     const KillTestResult r = runKillTest(c);
//     EXPECT_TRUE(r.failures.empty()) << r.summary();
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace folidex::test {

struct KillTestCase {
    std::string target;
    // What the target holds before each run; nullopt: it does not exist.
    std::optional<std::string> oldBytes;
    std::string newBytes;
    // Runs in a forked child and writes newBytes to target; the child ends when it returns.
    std::function<void()> write;
    // The most kills: a write that passes more points is killed at the first point of each kind and
    // at points spread evenly between them; one that passes fewer, at each of them.
    int kills = 200;
    // The next run's removal of what a gone run left (returns how many it removed); a file left after
    // a kill counts as a failure unless this removes it.
    std::function<int(const std::string& folder)> sweep;
    // Other folders a kill may leave things in (the temporary folder, a settings file's): whatever is
    // new in them after a kill is a leftover too, swept by the same sweep.
    std::vector<std::string> otherFolders;
};

struct KillTestResult {
    int points = 0;         // the points a write passes when left alone
    int runs = 0;           // kills
    int oldWhole = 0;       // killed before the new file was in place
    int newWhole = 0;       // killed after
    int leftoversSwept = 0; // what kills left that the sweep removed
    std::vector<std::string> failures;
    std::string summary() const;
};

KillTestResult runKillTest(const KillTestCase& c);

// Runs work in a forked child that ends at the nth named point it reaches, as a kill there would end
// it (or when work returns, should it reach fewer); returns once the child is gone.
void runKilledAt(long n, const std::function<void()>& work);

// The points killed at, of points in all: every one up to kills of them; else the first of each kind
// (names, in the order passed), the last, and points spread evenly between. In order, from 1.
std::vector<int> killMoments(const std::vector<std::string>& names, int kills);

} // namespace folidex::test
