// The user's own runtime folder, where the running window's socket and the hand-over lists live: no
// other user can take its names or lead them elsewhere with a link.
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folidex {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(RuntimeDirectory, IsAFolderOfTheUsersAlone) {
    TempDir dir;
    const std::string tmp = dir.path() + "tmp";
    fs::create_directories(tmp);
    const ScopedEnv tmpdir("TMPDIR", tmp);
    const ScopedEnv cache("XDG_CACHE_HOME", dir.path() + "cache");
    const std::string own = tmp + "/folidex-runtime-" + std::to_string(::getuid());

    // The session's folder when it is the user's alone.
    fs::create_directories(dir.path() + "session");
    ::chmod((dir.path() + "session").c_str(), 0700);
    {
        const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path() + "session");
        EXPECT_EQ(runtimeDirectory(), dir.path() + "session/");
        ::chmod((dir.path() + "session").c_str(), 0755); // others may enter it: not taken, nor changed
        EXPECT_EQ(runtimeDirectory(), own + "/");
        EXPECT_EQ(modeOf(dir.path() + "session"), 0755u);
    }
    // Without one: a folder of mode 0700 in the temporary folder, made once and kept so.
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", "");
    fs::remove(own);
    EXPECT_EQ(runtimeDirectory(), own + "/");
    EXPECT_EQ(modeOf(own), 0700u);
    ::chmod(own.c_str(), 0711);
    EXPECT_EQ(runtimeDirectory(), own + "/");
    EXPECT_EQ(modeOf(own), 0700u);

    // A link planted under its name is not followed: the user's cache folder serves instead.
    fs::remove(own);
    fs::create_directories(dir.path() + "elsewhere");
    ::chmod((dir.path() + "elsewhere").c_str(), 0700);
    fs::create_symlink(dir.path() + "elsewhere", own);
    EXPECT_EQ(runtimeDirectory(), dir.path() + "cache/folidex-runtime/");
    EXPECT_EQ(modeOf(dir.path() + "cache/folidex-runtime"), 0700u);
    EXPECT_TRUE(fs::is_empty(dir.path() + "elsewhere"));
}

// A socket or lock file of another user's may be a trap: whose a path is, links followed.
TEST(RuntimeDirectory, PathsOfAnotherUserAreTold) {
    TempDir dir;
    EXPECT_FALSE(ownedByAnotherUser(dir.write("mine", "x")));
    EXPECT_FALSE(ownedByAnotherUser(dir.file("missing")));
    const std::string theirs = dir.write("theirs", "x");
    fs::create_symlink(theirs, dir.file("link"));
    if (::chown(theirs.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    EXPECT_TRUE(ownedByAnotherUser(theirs));
    EXPECT_TRUE(ownedByAnotherUser(dir.file("link")));
}

} // namespace
} // namespace folidex
