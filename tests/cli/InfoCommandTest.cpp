// folidex-cli info, run in-process: the header as the page shows it, and an edit that changes exactly
// the bytes of the fields given.
#include "cli/Cli.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using test::hexBytes;
using test::readAll;
using test::TempDir;
using test::toHex;

struct InfoRun {
    int status;
    std::string out;
    std::string err;
};

InfoRun info(std::vector<std::string> args) {
    args.insert(args.begin(), {"folidex-cli", "info"});
    std::istringstream in;
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    const int status = runCli(args, streams);
    return {status, out.str(), err.str()};
}

std::string database() {
    DatabaseHeader h;
    h.setTitle("Old title");
    h.attributes = 0x0008;
    h.version = 1;
    h.creationDate = 999993600 + 4000; // 2001-09-09, with a time of day
    h.modificationDate = 999993600;
    h.backupDate = 86400;
    h.modificationNumber = 42;
    h.appInfoOffset = 0x01020304;
    h.sortInfoOffset = 0x05060708;
    h.type = DatabaseHeader::code("TEXt");
    h.creator = DatabaseHeader::code("REAd");
    h.uniqueIdSeed = 0x0A0B0C0D;
    h.nextRecordList = 0x0E0F1011;
    return test::TestDatabase{h, {"record bytes"}, 2, 0x40, 0x123456}.bytes();
}

TEST(InfoCommand, ShowsTheHeader) {
    TempDir dir;
    const std::string path = dir.write("book.pdb", database());
    const InfoRun r = info({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "File:              " + path +
                         "\n"
                         "Title:             Old title\n"
                         "Attributes:        0x0008 Backup While HotSync\n"
                         "Creation date:     2001-09-09\n"
                         "Modification date: 2001-09-09\n"
                         "Backup date:       1970-01-02\n"
                         "Modification:      42\n"
                         "Database Type:     TEXt\n"
                         "Creator ID:        REAd\n"
                         "Records:           1\n"
                         "Kind:              DOC book\n");
}

TEST(InfoCommand, EditsExactlyTheFieldsGiven) {
    TempDir dir;
    const std::string before = database();
    const std::string path = dir.write("book.pdb", before);

    InfoRun r = info({path, "--title", "New", "--attributes", "0x8108", "--modnum", "-2", "--creator", "Zer"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Save modification successfully.\n");
    std::string expected = before;
    expected.replace(0, 32, std::string("New") + std::string(29, '\0'));
    expected.replace(32, 2, hexBytes("81 08"));
    expected.replace(48, 4, hexBytes("FF FF FF FE"));
    expected.replace(64, 4, std::string("Zer\0", 4));
    // The creation date keeps its time of day: only the fields given are written.
    EXPECT_EQ(toHex(readAll(path)), toHex(expected));

    // A date only the 1904 epoch can say (after 2038) is written in it.
    r = info({path, "--created", "1970-01-01", "--modified", "2038-01-19", "--backup", "2039-01-01", "--type", "Fi"});
    EXPECT_EQ(r.status, 0) << r.err;
    expected.replace(36, 12, hexBytes("00 00 00 00  7F FF D2 80  FD EE FB 80"));
    expected.replace(60, 4, std::string("Fi\0\0", 4));
    EXPECT_EQ(toHex(readAll(path)), toHex(expected));

    // A wrong field refuses the whole edit.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--title", "Changed", "--modnum", ""},
             {"--title", "Changed", "--created", "2040-02-07"},
             {"--title", "Changed", "--created", "1969-12-31"},
             {"--title", "Changed", "--created", "9/9/2001"},
             {"--title", "Changed", "--attributes", "65536"},
             {"--title", "Changed", "--type", "TOOLONG"},
         }) {
        std::vector<std::string> args{path};
        args.insert(args.end(), bad.begin(), bad.end());
        r = info(args);
        EXPECT_EQ(r.status, 1) << bad[3];
        EXPECT_NE(r.err.find("folidex-cli: "), std::string::npos);
        EXPECT_EQ(toHex(readAll(path)), toHex(expected)) << bad[3];
    }
    r = info({dir.file("missing.pdb"), "--title", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.pdb\": there is no such file"), std::string::npos) << r.err;
    // A folder is named as one, shown or edited.
    for (const std::vector<std::string>& args : {std::vector<std::string>{dir.path()}, {dir.path(), "--title", "x"}}) {
        r = info(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("\": it is a directory"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace folidex::cli
