// The one sweep of what killed runs leave: the settings file's working file, a private folder in the
// temporary folder and an output's working file, each left by a run killed at a named point of its
// work, go at the next start; what a live run, another machine or the user owns stays.
#include "platform/Leftovers.h"

#include "platform/Cleanup.h"
#include "platform/OutputFile.h"
#include "platform/PrivateFolder.h"
#include "platform/Registry.h"
#include "support/KillHarness.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

TEST(Leftovers, TheStartSweepTakesWhatKilledRunsLeftAndNothingElse) {
    TempDir dir;
    const std::string tmp = dir.path() + "tmp/";
    const std::string settings = dir.path() + "settings/";
    const std::string books = dir.path() + "books/";
    for (const std::string& f : {tmp, settings, books})
        fs::create_directories(f);
    const test::ScopedEnv tmpdir("TMPDIR", tmp);
    const test::ScopedEnv registry("FOLIDEX_REGISTRY", settings + "registry.reg");
    Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true).writeString("a", "1");

    // A settings change killed once its working file is written, a staging run killed once its
    // private folder is made, an output killed while it is written beside its name.
    test::runKilledAt(
        2, [] { Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true).writeString("a", "2"); });
    test::runKilledAt(1, [] { const PrivateFolder staging; });
    test::runKilledAt(2, [&] {
        testing::forceNamedTemporaries(true);
        OutputFile out(books + "book.pdb");
        out.write(std::string(100000, 'x'));
        out.commit();
    });
    ASSERT_EQ(namesIn(settings).size(), 3u); // the file, its lock and the working file
    ASSERT_EQ(namesIn(tmp).size(), 1u);
    ASSERT_EQ(namesIn(books).size(), 1u);

    std::string killedChange;
    for (const std::string& n : namesIn(settings))
        if (n.starts_with(".folidex-"))
            killedChange = n;

    // What must stay: a live run's (this process), another machine's, and the user's own files and
    // links that only look like ours.
    testing::forceNamedTemporaries(true);
    OutputFile live(settings + "live.pdb");
    testing::forceNamedTemporaries(false);
    const std::string otherMachine = ".folidex-1-00000000-5.tmp";
    test::writeAll(settings + otherMachine, "another machine's");
    const std::string dead = *namesIn(tmp).begin();
    const std::string lookAlike = dead.substr(0, dead.size() - 6) + "ZZZZZZ";
    const std::string link = dead.substr(0, dead.size() - 6) + "LiNkEd";
    test::writeAll(tmp + lookAlike, "a file, not a folder");
    fs::create_symlink(books, tmp + link);
    const std::set<std::string> before = namesIn(settings);

    sweepLeftoversAtStart();
    EXPECT_EQ(namesIn(tmp), (std::set<std::string>{lookAlike, link}));
    // The file, its lock, the live run's working file and the other machine's stay; the killed
    // change left the file as it was.
    std::set<std::string> expected = before;
    expected.erase(killedChange);
    EXPECT_EQ(before.size(), 5u);
    EXPECT_EQ(namesIn(settings), expected);
    EXPECT_NE(test::readAll(settings + "registry.reg").find("\"a\"=\"1\""), std::string::npos);
    // An output's folder is swept when the first output goes into it.
    EXPECT_EQ(namesIn(books).size(), 1u);
    writeOutput(books + "other.pdb", "x");
    EXPECT_EQ(namesIn(books), (std::set<std::string>{"other.pdb"}));
    live.discard();
}

} // namespace
} // namespace folidex
