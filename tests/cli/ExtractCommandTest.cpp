#include "cli/Cli.h"
#include "core/Bytes.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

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

// An encrypted book is refused by name by every reader, whatever it is asked to write, and nothing is
// written; info and dump say so in the kind line. Reading position bytes of a plain DOC book are no
// encryption field, and neither is MobiPocket's when it says none.
TEST(ExtractCommand, EncryptedBooksRefusedByNameInEveryReader) {
    TempDir dir;
    const std::string cipher(600, '\x9C');
    const struct {
        const char* file;
        const char* typeCreator;
        std::string record0;
        const char* kind;
    } books[] = {
        {"mobi.pdb", "TEXtREAd", mobiRecord0(2), "encrypted MobiPocket book"},
        {"old.prc", "BOOKMOBI", mobiRecord0(1), "encrypted MobiPocket book"},
        {"drm.pdb", "PNRdPPrs", std::string("\x01\x04", 2) + std::string(130, '\0'), "encrypted eReader book"},
    };
    for (const auto& b : books) {
        const std::string path =
            dir.write(std::string("in/") + b.file, makeDatabase("Locked", b.typeCreator, {b.record0, cipher}));
        const std::string said = "\"" + path + "\" is an " + b.kind + "; Folidex cannot read it";
        for (const std::vector<std::string>& how :
             {std::vector<std::string>{}, {"--format", "epub"}, {"--format", "html"}, {"--bookmarks"}}) {
            std::vector<std::string> args = how;
            args.insert(args.end(), {"--out-dir", dir.path() + "out", path});
            ASSERT_TRUE(test::exists(dir.path() + "out") || ::mkdir((dir.path() + "out").c_str(), 0700) == 0);
            std::string out, err;
            EXPECT_EQ(runExtract(args, out, err), 1) << b.file;
            EXPECT_NE(err.find(said), std::string::npos) << err;
            EXPECT_EQ(out, "");
        }
        std::istringstream in;
        for (const char* command : {"info", "dump"}) {
            std::ostringstream o, e;
            cli::CliStreams streams{in, o, e, false};
            cli::runCli({"folidex-cli", command, path}, streams);
            EXPECT_NE(o.str().find(b.kind), std::string::npos) << command << "\n" << o.str();
        }
    }
    // A walk finds them too.
    std::string out, err;
    EXPECT_EQ(runExtract({"-r", "--out-dir", dir.path() + "out", dir.path() + "in"}, out, err), 1);
    EXPECT_NE(err.find("mobi.pdb\" is an encrypted MobiPocket book; Folidex cannot read it"), std::string::npos) << err;
    EXPECT_NE(err.find("drm.pdb\" is an encrypted eReader book"), std::string::npos) << err;
    EXPECT_EQ(out, "");

    Bytes positioned = BuildDocDatabase("open text", "Open", {false, true, 0});
    positioned[ByteReader(positioned).u32(kRecordListOffset) + 13] = '\x07'; // its reading position
    const std::string plain = dir.write("plain.pdb", positioned);
    const std::string mobi = dir.write("open.pdb", makeDatabase("Open", "TEXtREAd", {mobiRecord0(0), "open text"}));
    EXPECT_EQ(runExtract({"--out-dir", dir.path(), plain, mobi}, out, err), 0) << err;
    EXPECT_EQ(readAll(dir.file("plain.pdb.txt")), "open text");
}
