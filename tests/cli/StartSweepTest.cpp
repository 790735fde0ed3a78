// Every command of folidex-cli, as it starts, removes what killed runs left in the temporary folder
// (a private folder, staging) and beside the settings file (its working file): whatever the command,
// even one that reads or writes neither, and one given wrong options.
#include "core/DocLayout.h"
#include "platform/Cleanup.h"
#include "platform/PrivateFolder.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "support/KillHarness.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

std::size_t entriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(StartSweep, EveryCommandRemovesWhatKilledRunsLeft) {
    const std::string program = test::binDir() + "/folidex-cli";
    if (!test::exists(program))
        GTEST_SKIP() << "folidex-cli is not built";
    TempDir dir;
    const std::string tmp = dir.path() + "tmp/";
    const std::string settings = dir.path() + "settings/";
    fs::create_directories(tmp);
    fs::create_directories(settings);
    const test::ScopedEnv tmpdir("TMPDIR", tmp);
    const test::ScopedEnv registry("FOLIDEX_REGISTRY", settings + "registry.reg");
    const std::string book = dir.write("book.pdb", BuildDocDatabase("A book.", "Book", {}));
    const std::string text = dir.write("story.txt", "A story.");
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    const std::vector<std::vector<std::string>> commands = {
        {"--version"},
        {"users"},
        {"info", book},
        {"dump", book},
        {"extract", "--force", "--out-dir", out, book},
        {"ebook", "--out-dir", out, text},
        {"store", "--out-dir", out, text},
        {"merge", "--out-dir", out, book},
        {"info", "--no-such-option", book},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        // A settings change killed with its working file written, a staging run killed with its
        // private folder made.
        test::runKilledAt(
            2, [] { Registry::openKey(RegistryRoot::CurrentUser, "Software\\Test", true).writeString("a", "b"); });
        test::runKilledAt(1, [] { const PrivateFolder staging; });
        const std::size_t settingsFiles = entriesIn(settings);
        ASSERT_EQ(entriesIn(tmp), 1u);
        runProcess(program, args);
        EXPECT_EQ(entriesIn(tmp), 0u);
        EXPECT_EQ(entriesIn(settings), settingsFiles - 1); // the file and its lock stay
    }
}

} // namespace
} // namespace folidex
