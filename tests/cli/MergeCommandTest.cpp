/*
 * Runs the merge command in-process on small DOC books and reads the package back, by its header
 * or its raw bytes. One test follows merges that succeed, with or without a skipped input; the
 * other follows refusals, and checks that the input keeps its bytes and that no package appears.
 */
#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

namespace {

int runMerge(std::vector<std::string> args, std::string& out, std::string& err) {
    std::istringstream in;
    std::ostringstream o, e;
    cli::CliStreams streams{in, o, e, false};
    args.insert(args.begin(), {"folidex-cli", "merge"});
    const int status = cli::runCli(args, streams);
    out = o.str();
    err = e.str();
    return status;
}

} // namespace

TEST(MergeCommand, MergesAndNamesWhatItSkips) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("alpha", "Alpha", {true, true, 0}));
    const std::string b = dir.write("b.prc", BuildDocDatabase("beta", "Beta", {false, true, 0}));
    const std::string txt = dir.write("c.txt", "text");
    std::string out, err;
    // The text file is skipped and the package still made from the two books, yet the status is 1.
    EXPECT_EQ(runMerge({"--out-dir", dir.path(), a, txt, b}, out, err), 1);
    EXPECT_EQ(out, dir.path() + "Package.pdb\n");
    EXPECT_NE(err.find(txt), std::string::npos) << err;
    const Bytes merged = readAll(dir.path() + "Package.pdb");
    const PalmDatabaseView view(merged);
    EXPECT_EQ(view.header().title(), "Alpha");
    // Two records from each book: the one that describes the text, and one of text.
    EXPECT_EQ(view.recordCount(), 4u);

    EXPECT_EQ(
        runMerge({"--output", dir.path() + "New", "--title", " New Title ", "--type", "Dat", "--creator", "Me", a, b},
                 out, err),
        0)
        << err;
    const Bytes titled = readAll(dir.path() + "New");
    EXPECT_EQ(PalmDatabaseView(titled).header().title(), "New Title");
    // Type and creator lie side by side at bytes 60 to 67, short codes filled up with zeros.
    EXPECT_EQ(titled.substr(60, 8), std::string("Dat\0Me\0\0", 8));
}

TEST(MergeCommand, RefusesBeforeWriting) {
    TempDir dir;
    const Bytes original = BuildDocDatabase("alpha", "Alpha", {true, true, 0});
    const std::string a = dir.write("a.pdb", original);
    const std::string b = dir.write("b.pdb", BuildDocDatabase("beta", "Beta", {true, true, 0}));
    std::string out, err;
    // The output name is taken within --out-dir, so it is the first input itself.
    EXPECT_EQ(runMerge({"--out-dir", dir.path(), "--output", "a.pdb", a, b}, out, err), 1);
    EXPECT_EQ(readAll(a), original);
    EXPECT_NE(err.find("a.pdb"), std::string::npos) << err;

    // Six characters do not fit a creator's four.
    EXPECT_EQ(runMerge({"--out-dir", dir.path(), "--creator", "LONGER", a, b}, out, err), 1);
    EXPECT_NE(err.find("LONGER"), std::string::npos) << err;
    EXPECT_FALSE(exists(dir.file("Package.pdb")));
    EXPECT_EQ(runMerge({"--install", "Someone", a}, out, err), 1);
    EXPECT_FALSE(exists(dir.file("Package.pdb")));
}
