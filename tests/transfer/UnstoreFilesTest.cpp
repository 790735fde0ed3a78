#include "transfer/UnstoreFiles.h"

#include "core/DocLayout.h"
#include "platform/Leftovers.h"
#include "platform/OutputFile.h"
#include "support/TestSupport.h"
#include "transfer/StoreFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace {

UnstoreRequest unstoreTo(const std::string& folder, std::vector<std::string> sources,
                         const TaskSetup& setup = windowSetup()) {
    return UnstoreRequest{std::move(sources), UnstoreOptions{folder}, setup};
}

} // namespace

TEST(UnstoreFiles, BatchOverMixedEntries) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", buildStorageDatabase("alpha", "a.txt", 0));
    const std::string caps = dir.write("B.PDB", buildStorageDatabase("beta", std::string(32, 'N'), 0));
    const std::string prc = dir.write("c.prc", buildStorageDatabase("gamma", "c.txt", 0));
    const std::string book = dir.write("d.pdb", BuildDocDatabase("text", "Book", {true, true, 0}));
    // A missing target folder is an output error: in the window it ends the batch at once.
    RecordingHost host;
    const TaskReport stopped = unstoreFiles(unstoreTo(dir.path() + "missing", {a, caps}), host);
    EXPECT_TRUE(stopped.stopped);
    ASSERT_TRUE(stopped.failure());
    EXPECT_NE(stopped.failure()->message.find(dir.path() + "missing/a.txt"), std::string::npos)
        << stopped.failure()->message;
    EXPECT_FALSE(stopped.closing);
    // No box for each file as it comes out: the results name each output.
    EXPECT_TRUE(host.notices.empty());

    RecordingHost again;
    const std::string out = dir.path() + "out";
    std::filesystem::create_directories(out);
    const TaskReport done = unstoreFiles(unstoreTo(out, {a, caps, prc, book, dir.file("gone.pdb")}), again);
    EXPECT_TRUE(again.notices.empty());
    // The folder is taken with a separator after it.
    EXPECT_EQ(done.outputs(), (std::vector<std::string>{out + "/a.txt", out + "/" + std::string(32, 'N')}));
    EXPECT_EQ(readAll(out + "/a.txt"), "alpha");
    EXPECT_EQ(readAll(out + "/" + std::string(32, 'N')), "beta");
    EXPECT_FALSE(exists(out + "/c.txt"));
    // Only the e-book gets a prompt; the .prc and the missing file pass without one and move no progress.
    ASSERT_EQ(done.entries.size(), 5u);
    const std::pair<EntryOutcome, SkipReason> outcomes[] = {
        {EntryOutcome::Written, SkipReason::None},      {EntryOutcome::Written, SkipReason::None},
        {EntryOutcome::Skipped, SkipReason::WrongKind}, {EntryOutcome::Skipped, SkipReason::WrongKind},
        {EntryOutcome::Skipped, SkipReason::Missing},
    };
    for (std::size_t i = 0; i < done.entries.size(); ++i) {
        SCOPED_TRACE(done.entries[i].source);
        EXPECT_EQ(done.entries[i].outcome, outcomes[i].first);
        EXPECT_EQ(done.entries[i].reason, outcomes[i].second);
        EXPECT_EQ(done.entries[i].prompt.has_value(), i == 3);
    }
    ASSERT_EQ(again.prompts.size(), 1u);
    EXPECT_EQ(again.prompts[0].id, MsgNotStorage);
    ASSERT_TRUE(done.closing);
    EXPECT_EQ(done.closing->id, MsgBatchComplete);
    EXPECT_EQ(done.closing->value1, "5");
    EXPECT_EQ(again.progress, (std::vector<int>{0, 200, 400, 600, 1000}));
}

TEST(UnstoreFiles, ProgressAndEmptyList) {
    TempDir dir;
    std::vector<std::string> list;
    for (const char* name : {"f0", "f1", "f2", "f3"})
        list.push_back(dir.write(std::string(name) + ".pdb", buildStorageDatabase("x", name, 0)));
    RecordingHost host;
    unstoreFiles(unstoreTo(dir.path(), list), host);
    EXPECT_EQ(host.progress, (std::vector<int>{0, 250, 500, 750, 1000, 1000}));

    RecordingHost none;
    const TaskReport empty = unstoreFiles(unstoreTo(dir.path(), {}), none);
    EXPECT_FALSE(empty.closing);
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_TRUE(none.progress.empty());
}

TEST(UnstoreFiles, StoredNamesAndOffsets) {
    struct Case {
        const char* what;
        Bytes db;
        std::string name;  // the output's name in the target folder
        std::string bytes; // its content
    };
    const Case cases[] = {
        {"separators", buildStorageDatabase("1", "../../escape", 0), ".._.._escape", "1"},
        // A name that names no file of its own gives way to the database's name.
        {"dots only", buildStorageDatabase("2", "..", 0), "db", "2"},
        {"empty name", buildStorageDatabase("3", "", 0), "db", "3"},
        {"blank name", buildStorageDatabase("3", "   ", 0), "db", "3"},
        {"spaces and controls trimmed", buildStorageDatabase("4", " \x01 name.txt \x02", 0), "name.txt", "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string db = dir.write("in/db.pdb", c.db);
        std::filesystem::create_directories(dir.path() + "out");
        RecordingHost host;
        unstoreFiles(unstoreTo(dir.path() + "out/", {db}), host);
        EXPECT_EQ(host.written, std::vector<std::string>{dir.path() + "out/" + c.name});
        EXPECT_EQ(readAll(dir.path() + "out/" + c.name), c.bytes);
    }
}

// A stored name of the form of our temporaries gets a safe form: a later run would take the file for
// a dead run's leftover and remove it.
TEST(UnstoreFiles, AStoredNameNeverTakesTheFormOfOurTemporaries) {
    TempDir dir;
    const std::string out = dir.path() + "out/";
    std::filesystem::create_directories(out);
    // The name a killed run's temporary has: this machine's, its process gone.
    std::filesystem::create_directories(dir.path() + "scratch");
    const std::string left = inChild([&] {
        folidex::testing::forceNamedTemporaries(true);
        const OutputFile file(dir.file("scratch/x"));
        for (const auto& e : std::filesystem::directory_iterator(dir.path() + "scratch"))
            return e.path().filename().string();
        return std::string();
    });
    ASSERT_EQ(left.rfind(".folidex-", 0), 0u) << left;
    for (const std::string& name : {left, std::string("folidex-123-abc-XyZ123")}) {
        SCOPED_TRACE(name);
        const std::string db = dir.write("db.pdb", buildStorageDatabase("kept", name, 0));
        RecordingHost host;
        unstoreFiles(unstoreTo(out, {db}), host);
        const std::string safe = out + "_" + storedName(name); // the name field holds 32 bytes of it
        ASSERT_EQ(host.written, std::vector<std::string>{safe});
        EXPECT_EQ(sweepLeftovers(out), 0); // the next run writing there
        EXPECT_EQ(readAll(safe), "kept");
    }
}

TEST(UnstoreFiles, AnOutputNeverReplacesAnInput) {
    TempDir dir;
    // A database that keeps a file named like another database of the list.
    const Bytes other = buildStorageDatabase("other", "x.bin", 0);
    const std::string first = dir.write("first.pdb", buildStorageDatabase("payload", "second.pdb", 0));
    const std::string second = dir.write("second.pdb", other);
    RecordingHost host;
    const TaskReport report = unstoreFiles(unstoreTo(dir.path(), {first, second}, commandLineSetup()), host);
    ASSERT_EQ(problems(report).size(), 1u);
    ASSERT_TRUE(report.failure());
    EXPECT_NE(report.failure()->message.find(second), std::string::npos) << report.failure()->message;
    EXPECT_EQ(readAll(second), other);
    EXPECT_EQ(readAll(dir.file("x.bin")), "other");
}

// Databases whose stored names name no file each give a file of their own, and no file there before
// is replaced unless the host agrees (the command line's --force, the window's question).
TEST(UnstoreFiles, NothingIsReplacedUnasked) {
    TempDir dir;
    std::vector<std::string> sources;
    const char* names[] = {"", "   ", ".", ".."};
    for (int i = 0; i < 4; ++i)
        sources.push_back(dir.write("in/received" + std::to_string(i) + ".pdb",
                                    buildStorageDatabase("file " + std::to_string(i), names[i], 0)));
    const std::string out = dir.path() + "out/";
    std::filesystem::create_directories(out);
    RecordingHost host;
    unstoreFiles(unstoreTo(out, sources, commandLineSetup()), host);
    EXPECT_EQ(host.written,
              (std::vector<std::string>{out + "received0", out + "received1", out + "received2", out + "received3"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(readAll(out + "received" + std::to_string(i)), "file " + std::to_string(i));

    // Again: every file is there; a host that says no keeps them all, one that says yes replaces them.
    struct AnsweringHost : RecordingHost {
        bool answer = false;
        std::vector<std::string> asked;
        bool confirmReplace(const std::string& path) override {
            asked.push_back(path);
            return answer;
        }
    };
    const std::string dotfile = dir.write("out/.bashrc", "the user's own");
    sources.push_back(dir.write("in/dot.pdb", buildStorageDatabase("planted", ".bashrc", 0)));
    for (int i = 0; i < 4; ++i)
        writeAll(out + "received" + std::to_string(i), "kept");
    AnsweringHost no;
    const TaskReport kept = unstoreFiles(unstoreTo(out, sources, commandLineSetup()), no);
    EXPECT_EQ(no.asked.size(), 5u);
    EXPECT_TRUE(no.written.empty());
    for (const EntryReport& e : kept.entries) {
        EXPECT_EQ(e.outcome, EntryOutcome::Skipped);
        EXPECT_EQ(e.reason, SkipReason::Kept);
    }
    EXPECT_EQ(readAll(dotfile), "the user's own");
    EXPECT_EQ(readAll(out + "received2"), "kept");
    AnsweringHost yes;
    yes.answer = true;
    unstoreFiles(unstoreTo(out, sources, commandLineSetup()), yes);
    EXPECT_EQ(yes.written.size(), 5u);
    EXPECT_EQ(readAll(dotfile), "planted");
}
