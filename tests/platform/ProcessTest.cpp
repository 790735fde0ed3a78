/*
 * Runs small shell commands through runProcess and checks the outcome, the exit code or signal,
 * and the captured output. It also covers programs that cannot be started, a time limit that must
 * reach background processes, and a cap on the output that is kept.
 */
#include "platform/Process.h"

#include "support/TestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

namespace folidex {
namespace {

using namespace std::chrono_literals;
using Outcome = ProcessResult::Outcome;

TEST(ProcessTest, PassesArgumentsAsTheyAreAndReportsTheExitStatus) {
    // sh takes the word after the script as $0 and the rest as its arguments. printf repeats its
    // format for each one, so the bars show where an argument ends. What goes to standard error
    // arrives in the same output.
    const ProcessResult r =
        runProcess("sh", {"-c", "printf '%s|' \"$@\"; echo err >&2; exit 3", "sh", "a b", "\"q\"", "$HOME;*", ""});
    EXPECT_EQ(r.outcome, Outcome::Exited);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.output, "a b|\"q\"|$HOME;*||err\n");

    EXPECT_TRUE(runProcess("true", {}).succeeded());

    ProcessOptions env;
    env.environment = {{"FOLIDEX_PROCESS_TEST", "x y"}, {"PATH", "/usr/bin:/bin"}};
    EXPECT_EQ(runProcess("sh", {"-c", "echo \"$FOLIDEX_PROCESS_TEST|$PATH\""}, env).output, "x y|/usr/bin:/bin\n");
}

TEST(ProcessTest, MissingProgramIsNotStarted) {
    for (const char* program : {"/nonexistent/folidex-no-such-program", "folidex-no-such-program", ""}) {
        const ProcessResult r = runProcess(program, {});
        // Kept apart from a program that ran and then failed with an exit code.
        EXPECT_EQ(r.outcome, Outcome::NotStarted) << program;
        EXPECT_FALSE(r.startError.empty());
        EXPECT_NE(r.describe().find("could not be started"), std::string::npos);
    }
}

TEST(ProcessTest, TimeLimitKillsTheProgramAndWhatItStarted) {
    test::TempDir dir;
    const std::string marker = dir.file("late");
    // The child starts a grandchild in the background that would write the marker later.
    const auto start = std::chrono::steady_clock::now();
    // marker becomes $0 of the script. The background part would create it after one second, well
    // past the limit of 300 ms.
    const ProcessResult r = runProcess("sh", {"-c", "(sleep 1; touch \"$0\") & echo started; sleep 30", marker},
                                       ProcessOptions{.timeout = 300ms, .outputLimit = 1024, .environment = {}});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.outcome, Outcome::TimedOut);
    // What was printed before the kill is kept.
    EXPECT_EQ(r.output, "started\n");
    // Far below the 30 seconds of the foreground sleep, so the call did not wait for it.
    EXPECT_LT(took, 5s);
    // Long enough for a surviving background process to have created the marker.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(test::exists(marker)) << "a process of the group outlived the time limit";
}

TEST(ProcessTest, CrashAndOutputLimit) {
    // $$ is the shell's own process id, so the shell itself dies of the signal.
    const ProcessResult crash = runProcess("sh", {"-c", "kill -SEGV $$"});
    EXPECT_EQ(crash.outcome, Outcome::Signalled);
    EXPECT_EQ(crash.signal, SIGSEGV);

    // Far more output than is kept: the program still runs to its end.
    const ProcessResult loud = runProcess("sh", {"-c", "yes | head -c 1000000; exit 0"},
                                          ProcessOptions{.timeout = 20s, .outputLimit = 100, .environment = {}});
    // The output beyond the limit has to be read and dropped. If nobody read it, the full pipe
    // would block the program until the time limit.
    EXPECT_TRUE(loud.succeeded());
    EXPECT_EQ(loud.output.size(), 100u);
}

} // namespace
} // namespace folidex
