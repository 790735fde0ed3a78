#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

namespace {

int runExtract(std::vector<std::string> args, std::string& out, std::string& err) {
    std::istringstream in;
    std::ostringstream o, e;
    cli::CliStreams streams{in, o, e, false};
    args.insert(args.begin(), {"folidex-cli", "extract"});
    const int status = cli::runCli(args, streams);
    out = o.str();
    err = e.str();
    return status;
}

} // namespace

TEST(ExtractCommand, OneLinePerFileAndEveryFailureNamed) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("alpha\n", "Alpha Book", {true, true, 0}));
    const std::string notDoc = dir.write("notes.txt", "just text");
    const std::string b = dir.write("b.pdb", BuildDocDatabase("beta", "Beta", {false, true, 0}));
    std::string out, err;
    EXPECT_EQ(runExtract({"--out-dir", dir.path() + "out", a}, out, err), 1); // no such folder
    EXPECT_NE(err.find(dir.path() + "out"), std::string::npos) << err;

    const int status = runExtract(
        {"--out-dir", dir.path(), "--use-title", "--complete-crlf", a, notDoc, dir.file("gone.pdb"), b}, out, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, dir.path() + "Alpha Book.txt\n" + dir.path() + "Beta.txt\n");
    EXPECT_EQ(readAll(dir.path() + "Alpha Book.txt"), "alpha\r\n");
    EXPECT_EQ(readAll(dir.path() + "Beta.txt"), "beta");
    EXPECT_NE(err.find(notDoc), std::string::npos) << err;
    EXPECT_NE(err.find(dir.file("gone.pdb")), std::string::npos) << err;

    EXPECT_EQ(runExtract({"--out-dir", dir.path(), a, b}, out, err), 0) << err;
    EXPECT_EQ(out, dir.path() + "a.pdb.txt\n" + dir.path() + "b.pdb.txt\n");
    EXPECT_EQ(err, "");
    EXPECT_NE(runExtract({"--chinese", "latin", a}, out, err), 0);
}

// A book whose records lie past the end of its file has no text to write: the entry fails, naming the
// file, and no empty text stands in for it.
TEST(ExtractCommand, ABookWhoseRecordsLieOutsideItsFileFails) {
    TempDir dir;
    const std::string whole = BuildDocDatabase("alpha beta gamma\n", "Cut", {true, true, 0});
    const std::size_t records = static_cast<unsigned char>(whole[76]) * 256u + static_cast<unsigned char>(whole[77]);
    for (const std::size_t keep : {78 + 8 * records + 2, 78 + 8 * records + 2 + 16}) { // record 0 whole, or not
        const std::string cut = dir.write("cut.pdb", whole.substr(0, keep));
        std::string out, err;
        EXPECT_EQ(runExtract({"--out-dir", dir.path(), cut}, out, err), 1) << keep;
        EXPECT_EQ(out, "");
        EXPECT_NE(err.find("\"" + cut + "\""), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("cut.pdb.txt")));
    }
}
