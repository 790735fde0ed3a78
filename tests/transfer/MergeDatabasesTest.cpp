#include "transfer/MergeDatabases.h"

#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

Bytes merge(const std::vector<Bytes>& files, const MergeOptions& options = {}) {
    std::vector<std::string_view> views(files.begin(), files.end());
    std::vector<std::string> names(files.size(), "input");
    return mergeDatabaseBytes(views, names, options, 0);
}

} // namespace

TEST(MergeDatabases, RecordsRenumberedAndMoved) {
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

TEST(MergeDatabases, TwoEbooksKeepTheirRecordsAndOffsets) {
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
    EXPECT_EQ(DecodeDocBook(book1), text1);
}

TEST(MergeDatabases, TitleAndCodeChoices) {
    const Bytes a = makeDatabase("First", "AAAAaaaa", {"x"});
    struct Case {
        const char* what;
        bool newTitle;
        std::string title;
        bool newType, newCreator;
        std::string type, creator;
        std::string name;  // first 32 bytes
        std::string codes; // bytes 60..67
    };
    const Case cases[] = {
        {"first input's", false, "", false, false, "", "", "First", "AAAAaaaa"},
        {"new title trimmed", true, "  My Book  ", false, false, "", "", "My Book", "AAAAaaaa"},
        {"blank title", true, "   ", false, false, "", "", "Untitled", "AAAAaaaa"},
        {"new codes", false, "", true, true, "TEXt", "REAd", "First", "TEXtREAd"},
        {"short codes padded with zero bytes", false, "", true, true, "AB", "", "First",
         std::string("AB\0\0\0\0\0\0", 8)},
        // Each code given alone leaves the other as the first input has it.
        {"type alone", false, "", true, false, "BOOK", "", "First", "BOOKaaaa"},
        {"creator alone", false, "", false, true, "", "MOBI", "First", "AAAAMOBI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MergeOptions options;
        options.newTitle = c.newTitle;
        options.title = c.title;
        options.newType = c.newType;
        options.newCreator = c.newCreator;
        options.type = c.type;
        options.creator = c.creator;
        const Bytes out = merge({a}, options);
        EXPECT_EQ(toHex(out.substr(0, 32)), toHex(c.name + std::string(32 - c.name.size(), '\0')));
        EXPECT_EQ(toHex(out.substr(60, 8)), toHex(c.codes));
    }
    MergeOptions tooLong;
    tooLong.newCreator = true;
    tooLong.creator = "REAdX";
    EXPECT_THROW(merge({a}, tooLong), Error);
}

TEST(MergeDatabases, FirstInputIsTheFirstWithRecords) {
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

TEST(MergeDatabases, BadInputsAreRefused) {
    const Bytes good = makeDatabase("G", "GGGGgggg", {"abc", "def"});
    Bytes backwards = good;
    putBE(backwards, 78 + 8, 10, 4); // record 1 before record 0
    Bytes outside = good;
    putBE(outside, 78 + 8, 100000, 4);
    const Bytes cut = good.substr(0, 80); // ends inside the record list
    for (const Bytes& bad : {backwards, outside, cut, good.substr(0, 50)}) {
        try {
            (void)mergeDatabaseBytes({good, bad}, {"good.pdb", "bad.pdb"}, MergeOptions{}, 0);
            ADD_FAILURE() << "accepted " << toHex(bad.substr(0, 20));
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("bad.pdb"), std::string::npos) << e.what();
        }
    }
}

TEST(MergeDatabases, TaskWritesChosenInputsAndAsks) {
    TempDir dir;
    const std::string a = dir.write("A.PRC", makeDatabase("A", "AAAAaaaa", {"1"}));
    const std::string b = dir.write("b.pdb", makeDatabase("B", "BBBBbbbb", {"22"}));
    const std::string txt = dir.write("c.txt", makeDatabase("C", "CCCCcccc", {"333"}));
    MergeRequest request;
    request.sources = {a, txt, b};
    request.options.destination.folder = dir.path() + "out"; // no separator at the end
    request.options.outputName = "Package";
    request.options.newTitle = true;
    request.options.title = "  Spaced  ";
    request.setup = windowSetup();
    std::filesystem::create_directories(request.options.destination.folder);
    RecordingHost host;
    const TaskReport report = mergeDatabases(request, host);
    const std::string output = dir.path() + "out/Package";
    EXPECT_EQ(report.outputs(), std::vector<std::string>{output});
    EXPECT_EQ(host.written, std::vector<std::string>{output});
    // The text file is passed over without a prompt.
    ASSERT_EQ(report.entries.size(), 2u);
    EXPECT_EQ(report.entries[0].source, txt);
    EXPECT_EQ(report.entries[0].reason, SkipReason::WrongKind);
    EXPECT_TRUE(host.prompts.empty());
    const Bytes out = readAll(output);
    const PalmDatabaseView view(out);
    EXPECT_EQ(view.header().title(), "Spaced");
    ASSERT_EQ(view.recordCount(), 2u);
    EXPECT_EQ(view.record(0), "1");
    EXPECT_EQ(view.record(1), "22");
    EXPECT_EQ(host.progress, (std::vector<int>{0, 500, 1000}));
    ASSERT_TRUE(report.closing);
    EXPECT_EQ(report.closing->id, MsgMergeComplete);
    EXPECT_EQ(report.closing->kind, PromptKind::Question);

    // An empty list does nothing at all.
    RecordingHost none;
    const TaskReport empty = mergeDatabases(MergeRequest{{}, request.options, windowSetup()}, none);
    EXPECT_FALSE(empty.closing);
    EXPECT_TRUE(none.progress.empty());
}

TEST(MergeDatabases, OutputThatIsAnInputIsRefusedBeforeWriting) {
    TempDir dir;
    const Bytes original = makeDatabase("A", "AAAAaaaa", {"1"});
    const std::string a = dir.write("a.pdb", original);
    const std::string b = dir.write("b.pdb", makeDatabase("B", "BBBBbbbb", {"2"}));
    MergeRequest request;
    request.sources = {a, b};
    request.options.destination.folder = dir.path();
    request.options.outputName = "a.pdb";
    request.setup = windowSetup();
    RecordingHost host;
    const TaskReport refused = mergeDatabases(request, host);
    EXPECT_TRUE(refused.stopped);
    ASSERT_TRUE(refused.failure());
    EXPECT_NE(refused.failure()->message.find(a), std::string::npos) << refused.failure()->message;
    EXPECT_EQ(readAll(a), original);
    EXPECT_FALSE(refused.closing);

    // Codes are checked before anything is written.
    request.options.outputName = "new.pdb";
    request.options.newType = true;
    request.options.type = "TOOLONG";
    const TaskReport badCode = mergeDatabases(request, host);
    ASSERT_TRUE(badCode.failure());
    EXPECT_NE(badCode.failure()->message.find("TOOLONG"), std::string::npos) << badCode.failure()->message;
    EXPECT_FALSE(exists(dir.file("new.pdb")));
}

TEST(MergeDatabases, QueuedForAPalmDesktopUserThroughTheTemporaryFolder) {
    struct FakeQueue : InstallQueue {
        int users = 2;
        bool succeed = true;
        std::vector<std::pair<int, std::string>> paths;
        int userCount() const override { return users; }
        std::string install(int user, const std::string& path) override {
            if (!succeed)
                throw Error("Cannot queue \"" + path + "\": the queue is full");
            paths.emplace_back(user, path);
            return "/queue/Package.pdb";
        }
    } queue;
    TempDir dir;
    const std::string a = dir.write("a.pdb", makeDatabase("A", "AAAAaaaa", {"1"}));
    const std::string temp = dir.path() + "tmp/";
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(dir.path() + "out");
    const ScopedEnv tmpdir("TMPDIR", temp);
    MergeRequest request;
    request.sources = {a};
    request.options.destination = {DestinationKind::PalmDesktopUser, dir.path() + "out", 1};
    request.setup = windowSetup(0, &queue);
    RecordingHost host;
    const TaskReport report = mergeDatabases(request, host);
    // Staged in a private folder under the temporary folder, gone once queued.
    ASSERT_EQ(queue.paths.size(), 1u);
    EXPECT_EQ(queue.paths[0].first, 1);
    EXPECT_EQ(queue.paths[0].second.rfind(temp, 0), 0u) << queue.paths[0].second;
    EXPECT_EQ(fileNamePart(queue.paths[0].second), "Package.pdb");
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_TRUE(report.entries[0].queued);
    EXPECT_EQ(report.entries[0].output, "/queue/Package.pdb");

    // A failed install is a failed entry that keeps the file where its message says.
    queue.succeed = false;
    const TaskReport failed = mergeDatabases(request, host);
    EXPECT_TRUE(failed.stopped);
    ASSERT_TRUE(failed.failure());
    const std::string& message = failed.failure()->message;
    const std::size_t at = message.find("kept at \"" + temp);
    ASSERT_NE(at, std::string::npos) << message;
    const std::string kept = message.substr(at + 9, message.find('"', at + 9) - at - 9);
    EXPECT_EQ(fileNamePart(kept), "Package.pdb");
    EXPECT_TRUE(exists(kept));

    // Without users the destination acts as the folder.
    queue.users = 0;
    const TaskReport noUsers = mergeDatabases(request, host);
    EXPECT_EQ(noUsers.outputs(), std::vector<std::string>{dir.path() + "out/Package.pdb"});
}

// The task reads only headers and record lists and copies the data areas: its file is the merge of
// the inputs read whole, and a bad input fails it with the same message.
TEST(MergeDatabases, TaskWritesWhatTheWholeInputsMergeTo) {
    TempDir dir;
    const std::vector<Bytes> inputs = {makeDatabase("A", "AAAAaaaa", {"one", "", "three"}, 7),
                                       makeDatabase("Empty", "EEEEeeee", {}),
                                       BuildDocDatabase(randomBytes(3 * 4096 + 5, 2), "book", {true, false, 0})};
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        paths.push_back(dir.write("in" + std::to_string(i) + ".pdb", inputs[i]));
    MergeRequest request{paths, {}, windowSetup()};
    request.options.destination.folder = dir.path();
    RecordingHost host;
    const TaskReport report = mergeDatabases(request, host);
    ASSERT_EQ(report.outputs().size(), 1u);
    const std::vector<std::string_view> views(inputs.begin(), inputs.end());
    EXPECT_EQ(readAll(report.outputs()[0]), mergeDatabaseBytes(views, paths, request.options, 0));

    Bytes outside = inputs[0];
    putBE(outside, 78 + 8, 100000, 4);
    writeAll(paths[1], outside);
    const std::vector<std::string_view> bad = {views[0], outside, views[2]};
    RecordingHost failing;
    const TaskReport failed = mergeDatabases(request, failing);
    ASSERT_TRUE(failed.failure());
    EXPECT_EQ(failed.failure()->message, errorOf([&] { mergeDatabaseBytes(bad, paths, request.options, 0); }));
}
