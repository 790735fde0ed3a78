/*
 * Stores files with one runCli call, restores them with a second, and compares the results with
 * the sources. The databases land beside their sources, and unstore then reads them from there.
 * Two unusable inputs share the second call, to show that they do not stop the good ones.
 */
#include "cli/Cli.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

namespace {

int runCommand(std::vector<std::string> args, std::string& out, std::string& err) {
    std::istringstream in;
    std::ostringstream o, e;
    cli::CliStreams streams{in, o, e, false};
    args.insert(args.begin(), "folidex-cli");
    const int status = cli::runCli(args, streams);
    out = o.str();
    err = e.str();
    return status;
}

} // namespace

TEST(UnstoreCommand, StoredFilesComeBackByteForByte) {
    TempDir dir;
    std::vector<std::string> sources;
    const std::size_t sizes[] = {0, 100, 40960, 40961, 5 * 1024 * 1024 + 3};
    for (const std::size_t size : sizes)
        sources.push_back(
            dir.write("src/f" + std::to_string(size) + ".bin", randomBytes(size, static_cast<unsigned>(size))));
    std::string out, err;
    std::vector<std::string> store = {"store", "--each"};
    store.insert(store.end(), sources.begin(), sources.end());
    ASSERT_EQ(runCommand(store, out, err), 0) << err;

    // A separate folder keeps the restored files from overwriting the sources they are compared
    // with.
    std::filesystem::create_directories(dir.path() + "out");
    std::vector<std::string> unstore = {"unstore", "--out-dir", dir.path() + "out"};
    std::string expected;
    for (const std::size_t size : sizes) {
        // The database name has an underscore for the dot, f100_bin.PDB, and unstore must bring
        // back f100.bin.
        unstore.push_back(dir.path() + "src/f" + std::to_string(size) + "_bin.PDB");
        expected += dir.path() + "out/f" + std::to_string(size) + ".bin\n";
    }
    const std::string notStorage = dir.write("other.pdb", std::string(100, 'x'));
    unstore.push_back(notStorage);
    unstore.push_back(sources[0]); // not a .pdb
    EXPECT_EQ(runCommand(unstore, out, err), 1);
    EXPECT_EQ(out, expected);
    EXPECT_NE(err.find(notStorage), std::string::npos) << err;
    EXPECT_NE(err.find(sources[0]), std::string::npos) << err;
    // Comparing inside EXPECT_TRUE makes a mismatch print the source path instead of up to five
    // megabytes of bytes.
    for (const std::string& source : sources)
        EXPECT_TRUE(readAll(dir.path() + "out/" + source.substr(source.rfind('/') + 1)) == readAll(source)) << source;
}
