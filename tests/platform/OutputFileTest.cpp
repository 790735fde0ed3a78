#include "platform/OutputFile.h"

#include "core/Error.h"
#include "platform/Files.h"
#include "platform/InputFile.h"
#include "platform/Leftovers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folidex {
namespace {

using test::errorOf;
using test::TempDir;

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& n : namesIn(folder))
        if (n.rfind(".folidex-", 0) == 0)
            found.push_back(n);
    return found;
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

unsigned newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Runs each case with unnamed temporaries (where the file system has them) and with the named ones
// of file systems that do not.
class OutputFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { testing::forceNamedTemporaries(GetParam()); }
    void TearDown() override { testing::forceNamedTemporaries(false); }
    bool named() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Named" : "Unnamed"; });

TEST_P(OutputFileTest, StreamsIntoAPrivateTemporaryAndCommitsWhole) {
    TempDir dir;
    const std::string source = dir.write("src", test::randomBytes(9000, 1));
    const std::string target = dir.file("out.pdb");
    OutputFile out(target);
    // While it is written, nothing under the output's name, and at most our own private temporary.
    const std::vector<std::string> temps = temporariesIn(dir.path());
    if (named()) {
        ASSERT_EQ(temps.size(), 1u);
        EXPECT_EQ(temps[0].rfind(".folidex-" + std::to_string(::getpid()) + "-", 0), 0u) << temps[0];
        EXPECT_EQ(modeOf(dir.file(temps[0])), 0600u);
    } else {
        EXPECT_TRUE(temps.empty());
    }
    EXPECT_FALSE(test::exists(target));

    std::string expected = "head";
    out.write("head");
    const std::string big = test::randomBytes(2500000, 2);
    for (std::size_t at = 0; at < big.size(); at += 70000)
        out.write(std::string_view(big).substr(at, 70000));
    expected += big;
    const InputFile in(source);
    out.copyFrom(in, 10, 5000);
    expected += test::readAll(source).substr(10, 5000);
    out.write("tail");
    expected += "tail";
    out.overwrite(0, "HEAD");
    expected.replace(0, 4, "HEAD");
    EXPECT_EQ(out.size(), expected.size());

    EXPECT_EQ(out.commit(), target);
    EXPECT_EQ(test::readAll(target), expected);
    EXPECT_EQ(modeOf(target), newFileMode());
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"out.pdb", "src"}));
}

// Room set aside for more than is written takes no disk space once the file is committed, and
// writes run on past the room asked for.
TEST_P(OutputFileTest, RoomExpectedAndNotWrittenIsGivenBack) {
    TempDir dir;
    const std::string bytes = test::randomBytes(3000, 3);
    OutputFile fewer(dir.file("fewer.txt"));
    fewer.expect(64 << 20);
    fewer.write(bytes);
    const std::string placed = fewer.commit();
    EXPECT_EQ(test::readAll(placed), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(placed.c_str(), &st), 0);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, std::uint64_t{1} << 20);

    OutputFile more(dir.file("more.txt"));
    more.expect(100);
    more.write(bytes);
    EXPECT_EQ(test::readAll(more.commit()), bytes);
}

TEST_P(OutputFileTest, AnAbandonedOrFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string target = dir.write("book.pdb", "old");
    const std::string source = dir.write("short", "12345");
    {
        OutputFile out(target);
        out.write("new bytes");
    }
    const std::string e = errorOf([&] {
        OutputFile out(target);
        out.write("new");
        out.copyFrom(InputFile(source), 2, 10);
        out.commit();
    });
    EXPECT_NE(e.find("\"" + source + "\""), std::string::npos) << e;
    EXPECT_NE(errorOf([&] { writeFileAtomic(dir.file("no-such-folder/x"), "x"); }).find(dir.file("no-such-folder/x")),
              std::string::npos);
    EXPECT_EQ(test::readAll(target), "old");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"book.pdb", "short"}));
}

TEST_P(OutputFileTest, ReplacingKeepsTheModeAndFollowsALinkOnlyWhenAsked) {
    TempDir dir;
    for (unsigned mode : {0600u, 0640u, 0755u}) {
        const std::string path = dir.write("book.pdb", "old");
        ::chmod(path.c_str(), mode);
        writeFileAtomic(path, "new");
        EXPECT_EQ(test::readAll(path), "new");
        EXPECT_EQ(modeOf(path), mode);
    }
    EXPECT_EQ(modeOf(writeOutput(dir.file("staged"), "x", OutputOptions().asPrivate())), 0600u);

    // A settings file kept elsewhere behind a link stays a link, and keeps its mode.
    const std::string real = dir.write("real/settings.reg", "old");
    ::chmod(real.c_str(), 0600);
    const std::string link = dir.file("settings.reg");
    ASSERT_EQ(::symlink("real/settings.reg", link.c_str()), 0);
    EXPECT_EQ(writeOutput(link, "new", OutputOptions().followingLinks()), real);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test::readAll(real), "new");
    EXPECT_EQ(modeOf(real), 0600u);
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
    EXPECT_TRUE(temporariesIn(dir.file("real")).empty());

    // Otherwise a link under an output's name is replaced, not followed, and so is a dangling one.
    const std::string precious = dir.write("precious.txt", "keep me");
    const std::string planted = dir.file("book.pdb.txt");
    ASSERT_EQ(::symlink(precious.c_str(), planted.c_str()), 0);
    writeFileAtomic(planted, "text");
    const std::string dangling = dir.file("dangling.txt");
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    writeFileAtomic(dangling, "text");
    for (const std::string& p : {planted, dangling}) {
        EXPECT_FALSE(std::filesystem::is_symlink(p));
        EXPECT_EQ(test::readAll(p), "text");
        EXPECT_EQ(modeOf(p), newFileMode());
    }
    EXPECT_EQ(test::readAll(precious), "keep me");
}

TEST_P(OutputFileTest, ReplacingRefusesReadOnlyAndSpecialFiles) {
    TempDir dir;
    const std::string readOnly = dir.write("locked.pdb", "keep me");
    ::chmod(readOnly.c_str(), 0444);
    const std::string folder = dir.file("folder.pdb");
    ::mkdir(folder.c_str(), 0700);
    const std::string fifo = dir.file("pipe.pdb");
    ::mkfifo(fifo.c_str(), 0600);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {{readOnly, "it is read-only"},
                 {folder, "it is a directory, not a regular file"},
                 {fifo, "it is a named pipe (FIFO), not a regular file"}};
    for (const auto& c : cases) {
        const std::string e = errorOf([&] { writeFileAtomic(c.path, "new"); });
        EXPECT_EQ(e, "Cannot write file \"" + c.path + "\": " + c.says);
    }
    EXPECT_EQ(test::readAll(readOnly), "keep me");

    // Made read-only while the output was written: refused at the commit.
    const std::string book = dir.write("book.pdb", "old");
    OutputFile out(book);
    out.write("new");
    ::chmod(book.c_str(), 0400);
    EXPECT_NE(errorOf([&] { out.commit(); }).find("read-only"), std::string::npos);
    EXPECT_EQ(test::readAll(book), "old");
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
}

TEST_P(OutputFileTest, FailKeepsWhatHoldsTheName) {
    TempDir dir;
    const std::string existing = dir.write(".bashrc", "mine");
    const std::string e = errorOf([&] { OutputFile out(existing, WhenTaken::Fail); });
    EXPECT_EQ(e, "Cannot write file \"" + existing + "\": it already exists");

    // Taken while the output was written: still kept.
    const std::string late = dir.file("late.txt");
    OutputFile out(late, WhenTaken::Fail);
    out.write("ours");
    test::writeAll(late, "theirs");
    EXPECT_NE(errorOf([&] { out.commit(); }).find("it already exists"), std::string::npos);
    EXPECT_EQ(test::readAll(late), "theirs");

    // A dangling link holds its name too; a free name is written.
    const std::string dangling = dir.file("dangling");
    ASSERT_EQ(::symlink("nowhere", dangling.c_str()), 0);
    EXPECT_NE(errorOf([&] { writeOutput(dangling, "x", WhenTaken::Fail); }).find("already exists"), std::string::npos);
    EXPECT_EQ(writeOutput(dir.file("free.txt"), "x", WhenTaken::Fail), dir.file("free.txt"));
    EXPECT_EQ(test::readAll(existing), "mine");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{".bashrc", "late.txt", "dangling", "free.txt"}));
}

TEST_P(OutputFileTest, NumberTakesTheFirstFreeName) {
    TempDir dir;
    dir.write("book.PDB", "old");
    ::mkdir(dir.file("book2.PDB").c_str(), 0700);
    const OutputOptions numbered =
        OutputOptions::numbered([&](int n) { return dir.file("book" + std::to_string(n) + ".PDB"); });
    EXPECT_EQ(writeOutput(dir.file("book.PDB"), "a", numbered), dir.file("book1.PDB"));
    EXPECT_EQ(writeOutput(dir.file("book.PDB"), "b", numbered), dir.file("book3.PDB"));
    EXPECT_EQ(writeOutput(dir.file("new.PDB"), "c", numbered), dir.file("new.PDB"));
    EXPECT_EQ(test::readAll(dir.file("book.PDB")), "old");
    EXPECT_EQ(test::readAll(dir.file("book3.PDB")), "b");
}

// Eight processes write one name at once, released together.
std::vector<int> writeAtOnce(const std::string& target, const OutputOptions& options, int writers) {
    int gate[2];
    EXPECT_EQ(::pipe(gate), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < writers; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1); // returns when the parent closes its end
            try {
                OutputFile out(target, options);
                out.write(std::string(300000, static_cast<char>('A' + i)));
                out.commit();
            } catch (const Error&) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    std::vector<int> statuses;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
    }
    return statuses;
}

TEST_P(OutputFileTest, ConcurrentWritersOfOneNameNeverOverwriteEachOther) {
    TempDir dir;
    const OutputOptions numbered =
        OutputOptions::numbered([&](int n) { return dir.file("book" + std::to_string(n) + ".PDB"); });
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        EXPECT_EQ(writeAtOnce(dir.file("book.PDB"), numbered, 8), std::vector<int>(8, 0));
        std::set<char> writers;
        for (const std::string& name : namesIn(dir.path())) {
            const std::string bytes = test::readAll(dir.file(name));
            ASSERT_EQ(bytes.size(), 300000u) << name;
            EXPECT_EQ(bytes, std::string(300000, bytes[0])) << name;
            writers.insert(bytes[0]);
        }
        EXPECT_EQ(namesIn(dir.path()).size(), 8u);
        EXPECT_EQ(writers.size(), 8u) << "a writer's output was lost";
    }

    // With Fail exactly one wins, and its file is whole.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    std::vector<int> statuses = writeAtOnce(dir.file("one.txt"), WhenTaken::Fail, 8);
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{0, 3, 3, 3, 3, 3, 3, 3}));
    const std::string bytes = test::readAll(dir.file("one.txt"));
    EXPECT_EQ(bytes, std::string(300000, bytes[0]));
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"one.txt"}));
}

TEST_P(OutputFileTest, ReplacingAFileNeverTruncatesItWhileItIsRead) {
    TempDir dir;
    const std::string path = dir.write("book.pdb", test::randomBytes(200000, 5));
    const std::string before = test::readAll(path);
    const InputFile in(path);
    OutputFile out(path);
    out.copyFrom(in, 0, in.size()); // read after the output was begun
    out.write("tail");
    out.commit();
    EXPECT_EQ(test::readAll(path), before + "tail");
}

TEST(OutputFileSweepTest, TheNextWriterRemovesTemporariesOfDeadWritersOnly) {
    TempDir dir;
    // A writer that dies without a word leaves its named temporary.
    auto dieWhileWriting = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            testing::forceNamedTemporaries(true);
            OutputFile out(dir.file("book.pdb"));
            out.write(std::string(5000, 'x'));
            ::_exit(0); // no destructor runs, as with a kill
        }
        int status;
        ::waitpid(pid, &status, 0);
        return pid;
    };
    // A live writer's (this process) is kept, and so is another machine's.
    testing::forceNamedTemporaries(true);
    OutputFile live(dir.file("live.pdb"));
    testing::forceNamedTemporaries(false);
    const pid_t dead = dieWhileWriting();
    const std::string otherHost = ".folidex-" + std::to_string(dead) + "-00000000-1.tmp";
    dir.write(otherHost, "x");
    ASSERT_EQ(temporariesIn(dir.path()).size(), 3u);

    EXPECT_EQ(sweepLeftovers(dir.path()), 1);
    EXPECT_EQ(temporariesIn(dir.path()).size(), 2u);
    EXPECT_TRUE(test::exists(dir.file(otherHost)));
    live.discard();

    // A new process that writes into the folder sweeps it by itself.
    dieWhileWriting();
    const pid_t next = ::fork();
    if (next == 0) {
        writeFileAtomic(dir.file("other.pdb"), "x");
        ::_exit(0);
    }
    int status;
    ::waitpid(next, &status, 0);
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{otherHost});
}

} // namespace
} // namespace folidex
