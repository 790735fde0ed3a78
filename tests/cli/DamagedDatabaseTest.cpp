// A file that is no database, or no whole book, gets one answer from every command that reads it:
// info, dump and extract in each of its forms fail naming the file and what is wrong, and write
// nothing. info and dump still show the fields of a file that has a header, after that line.
#include "core/Bytes.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "support/CliRun.h"
#include "support/TestSupport.h"
#include "transfer/StoreFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

using test::TempDir;

struct Damaged {
    const char* name;
    std::string bytes;
    std::string fault; // what the message says is wrong
    bool claimsBook;   // its header names a kind of book: a walk fails it rather than passing it over
};

std::vector<Damaged> damagedFiles() {
    std::string pastEnd = BuildDocDatabase(std::string(9000, 'x'), "Past", DocBookOptions{});
    putBE(pastEnd, kRecordListOffset + RecordEntry::Size * 2, 0x10000, 4);
    std::string noise = test::randomBytes(100, 9);
    putBE(noise, HeaderField::RecordCount, 4000, 2);
    return {
        {"short.pdb", test::makeDatabase("Short", "TEXtREAd", {}).substr(0, 68),
         "is not a Palm database: it is too short (68 bytes", true},
        {"noise.pdb", noise, "is not a Palm database: its record list runs past the end of the file", false},
        {"pastend.pdb", pastEnd, "is not a whole Palm database: record 2 lies outside the file (it starts at 65536",
         true},
        {"norecords.pdb", test::makeDatabase("None", "TEXtREAd", {}),
         "is not a whole Palm database: record 0 is missing", true},
        {"cut0.pdb", test::makeDatabase("Cut", "TEXtREAd", {std::string("\0", 1), "text"}),
         "is not a whole Palm database: record 0 is cut short", true},
    };
}

TEST(DamagedDatabase, EveryReaderFailsNamingTheFileAndWritesNothing) {
    for (const Damaged& d : damagedFiles()) {
        SCOPED_TRACE(d.name);
        TempDir dir;
        const std::string path = dir.write("in/" + std::string(d.name), d.bytes);
        const std::string out = dir.path() + "out";
        std::filesystem::create_directories(out);
        const std::vector<std::vector<std::string>> commands = {
            {"info", path},
            {"dump", path},
            {"extract", "--out-dir", out, path},
            {"extract", "--bookmarks", "--encoding", "utf-8", "--out-dir", out, path},
            {"extract", "--format", "epub", "--out-dir", out, path},
            {"extract", "--format", "html", "--out-dir", out, path},
            {"extract", "-r", "--out-dir", out, path},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + args[1]);
            const CliRun r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("\"" + path + "\" " + d.fault), std::string::npos) << r.err;
            EXPECT_TRUE(std::filesystem::is_empty(out));
            // The fields follow for a file with a header; there is nothing to show of a shorter one.
            if (args[0] == "info" || args[0] == "dump") {
                EXPECT_EQ(r.out.starts_with("File:"), d.bytes.size() >= DatabaseHeader::Size) << r.out;
            }
        }
        // Walking its folder: a file that claims to be a book fails; one that is no database at all is
        // passed over and named, as any file of another kind is.
        const CliRun walked = run({"extract", "-r", "--out-dir", out, dir.path() + "in"});
        EXPECT_NE(walked.err.find(d.fault), std::string::npos) << walked.err;
        EXPECT_EQ(walked.status, d.claimsBook ? 1 : 0) << walked.err;
        EXPECT_NE(walked.err.find(d.claimsBook ? "0 skipped, 1 failed" : "1 skipped"), std::string::npos) << walked.err;
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
}

// Whole books at the edge of the rule: an empty text and a text of 4096 bytes end with an empty
// record that starts at the file's very end, and are read as the texts they are.
TEST(DamagedDatabase, AnEmptyLastRecordAtTheFilesEndIsWhole) {
    for (const std::string& text : {std::string(), std::string(4096, 'x')}) {
        SCOPED_TRACE(text.size());
        for (const bool compress : {false, true}) {
            TempDir dir;
            const std::string path = dir.write("book.pdb", BuildDocDatabase(text, "Edge", {compress, true, 0}));
            const CliRun r = run({"extract", "--out-dir", dir.path(), path});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(test::readAll(dir.path() + "book.pdb.txt"), text);
            EXPECT_EQ(run({"info", path}).status, 0);
        }
    }
}

// A storage database whose records are not all in the file holds no whole stored file: unstore fails
// naming it and what is wrong, writes nothing and leaves a file of the stored name as it was, even
// when told to replace it. A whole one beside it still comes back.
TEST(DamagedDatabase, UnstoreOfADamagedStorageDatabaseFailsAndWritesNothing) {
    const std::string payload = test::randomBytes(50000, 3); // two records
    const std::string stored = buildStorageDatabase(payload, "kept.bin", 0);
    const auto withOffset = [&](std::size_t record, std::uint32_t offset) {
        std::string bytes = stored;
        putBE(bytes, kRecordListOffset + RecordEntry::Size * record, offset, 4);
        return bytes;
    };
    std::string longList = stored;
    putBE(longList, HeaderField::RecordCount, 7000, 2);
    const struct {
        const char* name;
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"short.pdb", stored.substr(0, 70), "is not a Palm database: it is too short (70 bytes"},
        {"list.pdb", longList, "is not a Palm database: its record list runs past the end of the file"},
        {"past0.pdb", withOffset(0, 0x20000), "is not a whole Palm database: record 0 lies outside the file"},
        {"past1.pdb", withOffset(1, 0x20000), "is not a whole Palm database: record 1 lies outside the file"},
        {"none.pdb", test::makeDatabase("kept.bin", "FileZerk", {}),
         "is not a whole Palm database: record 0 is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write(c.name, c.bytes);
        const std::string whole = dir.write("whole.pdb", buildStorageDatabase("whole", "whole.bin", 0));
        const std::string out = dir.path() + "out/";
        dir.write("out/kept.bin", "the user's own");
        const CliRun r = run({"unstore", "--force", "--out-dir", out, path, whole});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("\"" + path + "\" " + c.fault), std::string::npos) << r.err;
        EXPECT_EQ(test::readAll(out + "kept.bin"), "the user's own");
        EXPECT_EQ(test::readAll(out + "whole.bin"), "whole");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 2);
    }
}

} // namespace
} // namespace folidex::cli
