#include "platform/Cleanup.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/Leftovers.h"
#include "platform/OutputFile.h"
#include "platform/PrivateFolder.h"
#include "support/TestSupport.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::TempDir;

std::size_t entriesIn(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(PrivateFolderTest, IsPrivateAndGoesWithEverythingInIt) {
    TempDir tmp;
    const test::ScopedEnv env("TMPDIR", tmp.path());
    std::string kept;
    {
        PrivateFolder staging;
        EXPECT_EQ(staging.path().rfind(tmp.path() + "folidex-", 0), 0u) << staging.path();
        EXPECT_EQ(modeOf(staging.path()), 0700u);
        OutputFile out = staging.output("book_txt.PDB");
        out.write("staged");
        EXPECT_EQ(out.commit(), staging.file("book_txt.PDB"));
        EXPECT_EQ(modeOf(staging.file("book_txt.PDB")), 0600u);
        // Two sources of one name staged together: the second does not replace the first.
        EXPECT_THROW(staging.output("book_txt.PDB"), Error);
        test::writeAll(staging.file("other"), "x");

        PrivateFolder failed;
        writeOutput(failed.file("queued.PDB"), "x", OutputOptions().asPrivate());
        kept = failed.path();
        failed.keep(); // queueing failed: left for the user, whose message names it
    }
    EXPECT_EQ(entriesIn(tmp.path()), 1u);
    EXPECT_EQ(test::readAll(kept + "queued.PDB"), "x");
}

// A private folder that a killed run left is removed by the next run, with what it holds (a link
// inside removed, not followed); a living run's folder, and a link that only looks like one, stay.
TEST(PrivateFolderTest, AKilledRunsFolderIsSweptByTheNext) {
    TempDir tmp, other;
    const test::ScopedEnv env("TMPDIR", tmp.path());
    other.write("precious", "p");
    const pid_t killed = ::fork();
    if (killed == 0) {
        PrivateFolder work;
        test::writeAll(work.file("Archive.zip.a1b2c3"), "half an archive");
        std::filesystem::create_directories(work.file("profile/user"));
        std::filesystem::create_symlink(other.path(), work.file("profile/user/link"));
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    ASSERT_EQ(entriesIn(tmp.path()), 1u);
    const std::string left = std::filesystem::directory_iterator(tmp.path())->path().filename().string();
    std::filesystem::create_symlink(other.path(), tmp.path() + left.substr(0, left.size() - 6) + "LiNkEd");
    const PrivateFolder living;
    EXPECT_EQ(entriesIn(tmp.path()), 2u); // made after sweeping the killed run's folder away
    EXPECT_FALSE(test::exists(tmp.path() + left));
    EXPECT_EQ(sweepLeftovers(tmp.path()), 0);
    EXPECT_EQ(test::readAll(other.file("precious")), "p");
}

TEST(CleanupTest, TemporaryFilesGoAtTheEndUnlessKept) {
    TempDir dir;
    {
        OutputFile out(dir.file("novel1.htm"));
        out.write("joined");
        const TemporaryFile merged = out.commitTemporary();
        EXPECT_EQ(test::readAll(merged.path()), "joined");
        TemporaryFile kept(dir.write("keep", "x"));
        kept.keep();
    }
    EXPECT_FALSE(test::exists(dir.file("novel1.htm")));
    EXPECT_TRUE(test::exists(dir.file("keep")));
}

TEST(CleanupTest, RemovingRegisteredPathsTakesOnlyThoseStillRegistered) {
    TempDir dir;
    const std::string folder = dir.file("staging");
    ::mkdir(folder.c_str(), 0700);
    dir.write("staging/a", "a");
    dir.write("staging/b", "b");
    // A converter's working tree, deep, with a link out of it that is removed, not followed.
    dir.write("staging/profile/user/config/registrymodifications.xcu", "c");
    dir.write("outside/precious", "p");
    std::filesystem::create_symlink(dir.file("outside"), dir.file("staging/profile/user/link"));
    CleanupRegistration registeredFolder(folder, CleanupKind::Folder);
    // A converter's process group: ended first.
    const pid_t converter = ::fork();
    if (converter == 0) {
        ::setpgid(0, 0);
        ::pause();
        ::_exit(0);
    }
    ::setpgid(converter, converter);
    const ProcessGroupRegistration group(converter);
    TemporaryFile working(dir.write("working.htm", "x"));
    TemporaryFile done(dir.write("done.htm", "x"));
    done.keep();
    removeRegisteredPaths(); // the window's way out
    int status = 0;
    ASSERT_EQ(::waitpid(converter, &status, 0), converter);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(test::exists(folder));
    EXPECT_EQ(test::readAll(dir.file("outside/precious")), "p");
    EXPECT_FALSE(test::exists(dir.file("working.htm")));
    EXPECT_TRUE(test::exists(dir.file("done.htm")));
    // The owners let go of what is gone without trouble.
    EXPECT_TRUE(working.remove());
    registeredFolder.release();
}

// A child with interruption handling mid-task: a staged file in a private folder, outputs half
// written with both kinds of temporary, and a working file in the user's folder. It says when it is
// ready and waits for the signal.
pid_t startInterruptedTask(const std::string& userFolder, int ready) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    installInterruptCleanup();
    PrivateFolder staging;
    writeOutput(staging.file("book_txt.PDB"), "staged", OutputOptions().asPrivate());
    OutputFile unnamed(userFolder + "book.pdb");
    unnamed.write(std::string(3 << 20, 'u'));
    testing::forceNamedTemporaries(true);
    OutputFile named(userFolder + "text.txt");
    named.write(std::string(3 << 20, 'n'));
    OutputFile merged(userFolder + "novel1.htm");
    merged.write("joined");
    const TemporaryFile working = merged.commitTemporary();
    (void)!::write(ready, "r", 1);
    for (;;)
        ::pause();
}

TEST(CleanupTest, AnInterruptedTaskLeavesNothingBehind) {
    for (int signal : {SIGINT, SIGTERM}) {
        TempDir user, tmp;
        const test::ScopedEnv env("TMPDIR", tmp.path());
        const std::string old = user.write("book.pdb", "old book");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t pid = startInterruptedTask(user.path(), pipeFds[1]);
        char c = 0;
        ASSERT_EQ(::read(pipeFds[0], &c, 1), 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        EXPECT_EQ(entriesIn(tmp.path()), 1u);  // the private folder
        EXPECT_EQ(entriesIn(user.path()), 3u); // the old book, a named temporary, the working file

        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Ended by the signal itself, so a shell sees 128 + its number.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(entriesIn(tmp.path()), 0u) << strsignal(signal);
        EXPECT_EQ(entriesIn(user.path()), 1u) << strsignal(signal);
        EXPECT_EQ(test::readAll(old), "old book");
    }
}

} // namespace
} // namespace folidex
