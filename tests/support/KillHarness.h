#pragma once
// Kills a writer at random moments and checks that nothing was lost: after each SIGKILL the target
// holds either its old bytes whole or the new bytes whole, and the folder holds nothing else new.
//
//     KillTestCase c;
//     c.target = dir.file("book.pdb");
//     c.oldBytes = ...; c.newBytes = ...;
//     c.write = [&] { writeFileAtomic(c.target, c.newBytes); };   // or execv() a whole command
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
    int kills = 200;
    // The next run's removal of stale temporaries (returns how many it removed); a file left beside
    // the target after a kill counts as a failure unless this removes it.
    std::function<int(const std::string& folder)> sweep;
    // Other folders a kill may leave things in (the temporary folder, a settings file's): whatever is
    // new in them after a kill is a leftover too, swept by the same sweep.
    std::vector<std::string> otherFolders;
    unsigned seed = 1;
};

struct KillTestResult {
    int runs = 0;
    int oldWhole = 0;       // killed before the new file was in place
    int newWhole = 0;       // killed after (or the write had ended)
    int leftoversSwept = 0; // temporaries a kill left that the sweep removed
    std::vector<std::string> failures;
    std::string summary() const;
};

KillTestResult runKillTest(const KillTestCase& c);

} // namespace folidex::test
