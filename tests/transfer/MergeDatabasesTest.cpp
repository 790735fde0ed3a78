#include "transfer/Merge.h"

#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

Bytes merge(const std::vector<Bytes>& files, const MergeOptions& options = {}) {
    std::vector<std::string_view> views(files.begin(), files.end());
    std::vector<std::string> names(files.size(), "input");
    return MergeDatabases(views, names, options);
}

} // namespace

TEST(Merge, RecordsRenumberedAndMoved) {
    const Bytes three = makeDatabase("Three", "DATAaaaa", {"r0", "r1-", "r2--"});
    const Bytes two = makeDatabase("Two", "TEXtREAd", {"s0", "s1"}, 10); // 10 bytes before its first record
    const Bytes out = merge({three, two});
    const PalmDatabaseView view(out);
    const DatabaseHeader& h = view.header();
    EXPECT_EQ(h.recordCount, 5);
    EXPECT_EQ(h.title(), "Three");
    EXPECT_EQ(h.typeText() + h.creatorText(), "DATAaaaa"); // the first input's, whatever the later ones hold
    EXPECT_EQ(h.attributes, 0x0008);
    const std::vector<std::string> records = {"r0", "r1-", "r2--", "s0", "s1"};
    std::uint32_t expectOffset = 118;
    for (std::size_t j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(view.entry(j).attributes, 0x40);
        EXPECT_EQ(view.entry(j).uniqueId, j + 1);
        EXPECT_EQ(view.entry(j).offset, expectOffset);
        EXPECT_EQ(view.record(j), records[j]);
        expectOffset += static_cast<std::uint32_t>(records[j].size());
    }
    EXPECT_EQ(out.size(), 118u + 13u);
}

TEST(Merge, TwoEbooksKeepTheirRecordsAndOffsets) {
    const std::string text1 = randomBytes(9000, 1);
    const std::string text2 = std::string(5000, 'b');
    const Bytes book1 = BuildDocDatabase(text1, "First", {true, true, 0});
    const Bytes book2 = BuildDocDatabase(text2, "Second", {false, true, 0});
    const PalmDatabaseView v1(book1), v2(book2);
    const Bytes out = merge({book1, book2});
    const PalmDatabaseView view(out);
    ASSERT_EQ(view.recordCount(), v1.recordCount() + v2.recordCount());
    const std::size_t start = 78 + 8 * view.recordCount();
    const std::size_t second = start + book1.size() - v1.entry(0).offset;
    for (std::size_t k = 0; k < v1.recordCount(); ++k) {
        EXPECT_EQ(view.entry(k).offset, v1.entry(k).offset - v1.entry(0).offset + start);
        EXPECT_EQ(view.record(k), v1.record(k));
    }
    for (std::size_t k = 0; k < v2.recordCount(); ++k) {
        const std::size_t j = v1.recordCount() + k;
        EXPECT_EQ(view.entry(j).offset, v2.entry(k).offset - v2.entry(0).offset + second);
        EXPECT_EQ(view.record(j), v2.record(k));
    }
    // The offsets keep their distances: a plain e-book's text records stay 4096 apart.
    EXPECT_EQ(view.entry(v1.recordCount() + 2).offset - view.entry(v1.recordCount() + 1).offset, 4096u);
    // The first e-book's text records still decode to its text.
    EXPECT_EQ(DecodeDocText(book1), text1);
}

TEST(Merge, TitleAndCodeChoices) {
    const Bytes a = makeDatabase("First", "AAAAaaaa", {"x"});
    struct Case {
        const char* what;
        bool MTR2;
        std::string MTText;
        bool MCR2;
        std::string MCT, MCC;
        std::string name;  // first 32 bytes
        std::string codes; // bytes 60..67
    };
    const Case cases[] = {
        {"first input's", false, "", false, "", "", "First", "AAAAaaaa"},
        {"new title trimmed", true, "  My Book  ", false, "", "", "My Book", "AAAAaaaa"},
        {"blank title", true, "   ", false, "", "", "Untitled", "AAAAaaaa"},
        {"new codes", false, "", true, "TEXt", "REAd", "First", "TEXtREAd"},
        {"short codes padded with zero bytes", false, "", true, "AB", "", "First", std::string("AB\0\0\0\0\0\0", 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeOptions options;
        options.MTR2 = c.MTR2;
        options.MTText = c.MTText;
        options.MCR2 = c.MCR2;
        options.MCT = c.MCT;
        options.MCC = c.MCC;
        const Bytes out = merge({a}, options);
        EXPECT_EQ(toHex(out.substr(0, 32)), toHex(c.name + std::string(32 - c.name.size(), '\0')));
        EXPECT_EQ(toHex(out.substr(60, 8)), toHex(c.codes));
    }
    MergeOptions tooLong;
    tooLong.MCR2 = true;
    tooLong.MCC = "REAdX";
    EXPECT_THROW(merge({a}, tooLong), Error);
}

TEST(Merge, FirstInputIsTheFirstWithRecords) {
    const Bytes empty1 = makeDatabase("Empty1", "EEEEeeee", {});
    const Bytes empty2 = makeDatabase("Empty2", "FFFFffff", {});
    const Bytes full = makeDatabase("Full", "GGGGgggg", {"abc"});
    const Bytes later = makeDatabase("Later", "HHHHhhhh", {"de"});
    Bytes out = merge({empty1, empty2, full, later});
    EXPECT_EQ(PalmDatabaseView(out).header().title(), "Full");
    EXPECT_EQ(out.substr(60, 8), "GGGGgggg");
    EXPECT_EQ(PalmDatabaseView(out).recordCount(), 2u);
    EXPECT_EQ(out.size(), 78u + 16u + 5u); // record-less inputs add neither entries nor data

    out = merge({empty1, empty2});
    EXPECT_EQ(PalmDatabaseView(out).header().title(), "Empty2");
    EXPECT_EQ(out.size(), 78u);

    out = merge({});
    EXPECT_EQ(out.size(), 78u);
    EXPECT_EQ(out.substr(0, 32), std::string(32, '\0'));
    EXPECT_EQ(out.substr(60, 8), std::string(8, '\0'));
}

TEST(Merge, BadInputsAreRefused) {
    const Bytes good = makeDatabase("G", "GGGGgggg", {"abc", "def"});
    Bytes backwards = good;
    putBE(backwards, 78 + 8, 10, 4); // record 1 before record 0
    Bytes outside = good;
    putBE(outside, 78 + 8, 100000, 4);
    const Bytes cut = good.substr(0, 80); // ends inside the record list
    for (const Bytes& bad : {backwards, outside, cut, good.substr(0, 50)}) {
        try {
            (void)MergeDatabases({good, bad}, {"good.pdb", "bad.pdb"}, MergeOptions{});
            ADD_FAILURE() << "accepted " << toHex(bad.substr(0, 20));
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.pdb"), std::string::npos) << e.what();
        }
    }
}

TEST(Merge, TaskWritesChosenInputsAndAsks) {
    TempDir dir;
    const std::string a = dir.write("A.PRC", makeDatabase("A", "AAAAaaaa", {"1"}));
    const std::string b = dir.write("b.pdb", makeDatabase("B", "BBBBbbbb", {"22"}));
    const std::string txt = dir.write("c.txt", makeDatabase("C", "CCCCcccc", {"333"}));
    MergeOptions options;
    options.MSText = dir.path() + "out"; // no separator at the end
    options.MPDB = "Package";
    options.MTR2 = true;
    options.MTText = "  Spaced  ";
    std::filesystem::create_directories(options.MSText);
    RecordingHost host;
    host.answer = true;
    const MergeResult result = MergePDB({a, txt, b}, options, host);
    EXPECT_TRUE(result.clearList);
    EXPECT_EQ(result.MTText, "Spaced");
    EXPECT_EQ(result.output, dir.path() + "out/Package");
    EXPECT_EQ(host.written, std::vector<std::string>{result.output});
    const Bytes out = readAll(result.output);
    const PalmDatabaseView view(out);
    ASSERT_EQ(view.recordCount(), 2u);
    EXPECT_EQ(view.record(0), "1");
    EXPECT_EQ(view.record(1), "22");
    EXPECT_EQ(host.progress, (std::vector<int>{0, 500, 1000, 0}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgMergeComplete);
}

TEST(Merge, OutputThatIsAnInputIsRefusedBeforeWriting) {
    TempDir dir;
    const Bytes original = makeDatabase("A", "AAAAaaaa", {"1"});
    const std::string a = dir.write("a.pdb", original);
    const std::string b = dir.write("b.pdb", makeDatabase("B", "BBBBbbbb", {"2"}));
    MergeOptions options;
    options.MSText = dir.path();
    options.MPDB = "a.pdb";
    RecordingHost host;
    EXPECT_THROW(MergePDB({a, b}, options, host), Error);
    EXPECT_EQ(readAll(a), original);
    EXPECT_TRUE(host.messages.empty());

    // Codes are checked before anything is written.
    options.MPDB = "new.pdb";
    options.MCR2 = true;
    options.MCT = "TOOLONG";
    EXPECT_THROW(MergePDB({a, b}, options, host), Error);
    EXPECT_FALSE(exists(dir.file("new.pdb")));
}

TEST(Merge, InstallGoesThroughTheTemporaryDirectory) {
    struct FakeInstall : InstallTarget {
        int users = 2;
        bool succeed = true;
        std::vector<std::string> paths;
        int userCount() const override { return users; }
        bool installFile(int, const std::string& path) override {
            paths.push_back(path);
            return succeed;
        }
    } install;
    TempDir dir;
    const std::string a = dir.write("a.pdb", makeDatabase("A", "AAAAaaaa", {"1"}));
    MergeOptions options;
    options.destination = MergeDestination::MSR1;
    options.install = &install;
    options.UList3 = 1;
    options.temporaryDirectory = dir.path() + "tmp";
    std::filesystem::create_directories(options.temporaryDirectory);
    RecordingHost host;
    MergePDB({a}, options, host);
    EXPECT_EQ(install.paths, std::vector<std::string>{dir.path() + "tmp/Package.pdb"});
    EXPECT_FALSE(exists(dir.path() + "tmp/Package.pdb"));

    install.succeed = false; // a failed install keeps the file and says so
    EXPECT_THROW(MergePDB({a}, options, host), Error);
    EXPECT_TRUE(exists(dir.path() + "tmp/Package.pdb"));
}
