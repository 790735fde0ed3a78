#include "transfer/FileRetrieve.h"

#include "core/DocLayout.h"
#include "core/Error.h"
#include "support/TestSupport.h"
#include "transfer/Storage.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

inline folidex::FileRetrieveOptions toDir(const std::string& directory) {
    folidex::FileRetrieveOptions o;
    o.ToFileDir = directory;
    return o;
}

namespace {

struct NoticeHost : RecordingHost {
    std::vector<std::string> notices;
    void notice(std::string_view text) override { notices.emplace_back(text); }
};

} // namespace

TEST(FileRetrieve, BatchOverMixedEntries) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildStorageDatabase("alpha", "a.txt", 0));
    const std::string caps = dir.write("B.PDB", BuildStorageDatabase("beta", std::string(32, 'N'), 0));
    const std::string prc = dir.write("c.prc", BuildStorageDatabase("gamma", "c.txt", 0));
    const std::string book = dir.write("d.pdb", BuildDocDatabase("text", "Book", {true, true, 0}));
    // A missing target directory is an output error: with no handler it ends the batch at once.
    NoticeHost host;
    EXPECT_THROW(BtnC2Click({a, caps}, toDir(dir.path() + "missing"), host), Error);
    EXPECT_EQ(host.notices, std::vector<std::string>{"a.txt"});

    NoticeHost again;
    again.answer = true;
    const std::string out = dir.path() + "out";
    std::filesystem::create_directories(out);
    const FileRetrieveResult done = BtnC2Click({a, caps, prc, book, dir.file("gone.pdb")}, toDir(out), again);
    EXPECT_TRUE(done.clearList);
    EXPECT_EQ(done.ToFileDir, out + "/");
    EXPECT_EQ(again.notices, (std::vector<std::string>{"a.txt", std::string(32, 'N')}));
    EXPECT_EQ(readAll(out + "/a.txt"), "alpha");
    EXPECT_EQ(readAll(out + "/" + std::string(32, 'N')), "beta");
    EXPECT_FALSE(exists(out + "/c.txt"));
    // The e-book gets entry 4; the .prc and the missing file pass silently and move no progress.
    ASSERT_EQ(again.messages.size(), 2u);
    EXPECT_EQ(again.messages[0].id, MsgNotStorage);
    EXPECT_EQ(again.messages[1].id, MsgBatchComplete);
    EXPECT_EQ(again.messages[1].value1, "5");
    EXPECT_EQ(again.progress, (std::vector<int>{0, 200, 400, 600, 1000, 0}));
}

TEST(FileRetrieve, ProgressAndEmptyList) {
    TempDir dir;
    std::vector<std::string> list;
    for (int i = 0; i < 4; ++i)
        list.push_back(
            dir.write("s" + std::to_string(i) + ".pdb", BuildStorageDatabase("x", "f" + std::to_string(i), 0)));
    RecordingHost host;
    BtnC2Click(list, toDir(dir.path()), host);
    EXPECT_EQ(host.progress, (std::vector<int>{0, 250, 500, 750, 1000, 1000, 0}));

    RecordingHost none;
    BtnC2Click({}, toDir(dir.path()), none);
    EXPECT_TRUE(none.messages.empty());
    EXPECT_TRUE(none.progress.empty());
}

TEST(FileRetrieve, StoredNamesAndOffsets) {
    struct Case {
        const char* what;
        Bytes db;
        std::string name;  // the output's name in the target directory
        std::string bytes; // its content
    };
    Bytes pastEnd = BuildStorageDatabase("abc", "late.bin", 0);
    putBE(pastEnd, 78, 5000, 4);
    const Case cases[] = {
        {"separators", BuildStorageDatabase("1", "../../escape", 0), ".._.._escape", "1"},
        {"dots only", BuildStorageDatabase("2", "..", 0), "__", "2"},
        {"empty name", BuildStorageDatabase("3", "", 0), "_", "3"},
        {"spaces and controls trimmed", BuildStorageDatabase("4", " \x01 name.txt \x02", 0), "name.txt", "4"},
        {"record 0 past the end", pastEnd, "late.bin", ""},
        {"cut short before record 0's offset", makeDatabase("short.bin", "FileZerk", {}).substr(0, 70), "short.bin",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string db = dir.write("in/db.pdb", c.db);
        std::filesystem::create_directories(dir.path() + "out");
        RecordingHost host;
        BtnC2Click({db}, toDir(dir.path() + "out/"), host);
        EXPECT_EQ(host.written, std::vector<std::string>{dir.path() + "out/" + c.name});
        EXPECT_EQ(readAll(dir.path() + "out/" + c.name), c.bytes);
    }
}

TEST(FileRetrieve, AnOutputNeverReplacesAnInput) {
    TempDir dir;
    // A database that keeps a file named like another database of the list.
    const Bytes other = BuildStorageDatabase("other", "x.bin", 0);
    const std::string first = dir.write("first.pdb", BuildStorageDatabase("payload", "second.pdb", 0));
    const std::string second = dir.write("second.pdb", other);
    std::vector<std::string> failures;
    FileRetrieveOptions options = toDir(dir.path());
    options.onEntryFailed = [&](const std::string& text) { failures.push_back(text); };
    RecordingHost host;
    BtnC2Click({first, second}, options, host);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(readAll(second), other);
    EXPECT_EQ(readAll(dir.file("x.bin")), "other");
}
