#include "cli/Cli.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

namespace {

int runStore(std::vector<std::string> args, std::string& out, std::string& err) {
    std::istringstream in;
    std::ostringstream o, e;
    cli::CliStreams streams{in, o, e, false};
    args.insert(args.begin(), {"folidex-cli", "store"});
    const int status = cli::runCli(args, streams);
    out = o.str();
    err = e.str();
    return status;
}

} // namespace

TEST(StoreCommand, ArchiveOfFilesAndDirectories) {
    TempDir dir;
    dir.write("tree/a.txt", "a");
    dir.write("tree/deep/er/b.bin", randomBytes(70000, 2));
    const std::string loose = dir.write("loose.txt", "loose");
    std::string out, err;
    ASSERT_EQ(runStore({"--archive", "Books.zip", "--out-dir", dir.path(), dir.path() + "tree", loose}, out, err), 0)
        << err;
    EXPECT_EQ(out, dir.path() + "Books.zip.pdb\n");
    const Bytes db = readAll(dir.path() + "Books.zip.pdb");
    const PalmDatabaseView view(db);
    EXPECT_EQ(view.header().title(), "Books.zip");
    writeAll(dir.path() + "check.zip", db.substr(view.entry(0).offset));
    const std::string cmd = "unzip -tq '" + dir.path() + "check.zip' >/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(StoreCommand, EachFileBesideItsSourceOrInTheFolder) {
    TempDir dir;
    const std::string a = dir.write("src/photo.jpg", "jpeg bytes");
    std::string out, err;
    EXPECT_EQ(runStore({"--each", a, dir.path() + "src", dir.file("gone")}, out, err), 1);
    EXPECT_EQ(out, dir.path() + "src/photo_jpg.PDB\n");
    EXPECT_NE(err.find(dir.file("gone")), std::string::npos) << err;
    // The folder is named as the user knows it, with its separator, not as a wildcard.
    EXPECT_NE(err.find("\"" + dir.path() + "src/\""), std::string::npos) << err;
    EXPECT_EQ(err.find("*.*"), std::string::npos) << err;

    std::filesystem::create_directories(dir.path() + "out");
    EXPECT_EQ(runStore({"--each", "--out-dir", dir.path() + "out", a}, out, err), 0) << err;
    EXPECT_EQ(out, dir.path() + "out/photo_jpg.PDB\n");
}

TEST(StoreCommand, RefusalsAreClear) {
    TempDir dir;
    const std::string a = dir.write("a.bin", "x");
    std::string out, err;
    EXPECT_EQ(runStore({"--install", "Someone", a}, out, err), 1);
    EXPECT_NE(err.find("Someone"), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(runStore({"--archive", std::string(32, 'n'), "--out-dir", dir.path(), a}, out, err), 1);
    EXPECT_NE(runStore({"--each", "--archive", "x", a}, out, err), 0);
}
