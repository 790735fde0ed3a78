#include "transfer/StoreFiles.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"
#include "transfer/UnstoreFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

namespace {

constexpr std::int32_t kDay = 1700000000 - 1700000000 % 86400;

// An install queue that keeps what it is given and fails when told to.
struct FakeQueue : InstallQueue {
    int users = 1;
    bool succeed = true;
    std::vector<std::pair<int, std::string>> installed; // with the file's bytes at the time
    std::vector<std::string> paths;                     // where each file was taken from
    int userCount() const override { return users; }
    std::string install(int user, const std::string& path) override {
        if (!succeed)
            throw Error("Cannot queue \"" + path + "\": the queue is full");
        installed.emplace_back(user, readAll(path));
        paths.push_back(path);
        return "/queue/" + std::to_string(user) + "/" + path.substr(path.rfind('/') + 1);
    }
};

StoreRequest storeEach(std::vector<std::string> sources, const TaskSetup& setup = windowSetup()) {
    StoreRequest r;
    r.sources = std::move(sources);
    r.options.mode = StorageMode::EachFile;
    r.setup = setup;
    return r;
}

StoreRequest storeArchive(std::vector<std::string> sources, const std::string& folder) {
    StoreRequest r;
    r.sources = std::move(sources);
    r.options.mode = StorageMode::Archive;
    r.options.destination.folder = folder;
    r.setup = windowSetup();
    return r;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int status = ::pclose(p);
    return status == 0 ? out : "FAILED: " + out;
}

} // namespace

TEST(StoreFiles, LayoutBySize) {
    struct Case {
        std::size_t size;
        std::vector<std::uint32_t> offsets;
        std::size_t fileLength;
    };
    const Case cases[] = {
        {0, {86}, 86},
        {100, {86}, 186},
        {40960, {94, 41054}, 41054},
        {40961, {94, 41054}, 41055},
        {3 * 40960 + 5, {110, 41070, 82030, 122990}, 122995},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = randomBytes(c.size, 3);
        const Bytes db = buildStorageDatabase(data, "photo.jpg", kDay);
        ASSERT_EQ(db.size(), c.fileLength);
        const PalmDatabaseView view(db);
        const DatabaseHeader& h = view.header();
        EXPECT_EQ(h.title(), "photo.jpg");
        EXPECT_EQ(h.attributes, 0x0008);
        EXPECT_EQ(h.creationDate, kDay);
        EXPECT_EQ(h.modificationDate, kDay);
        EXPECT_EQ(h.backupDate, 0);
        EXPECT_EQ(h.typeText() + h.creatorText(), "FileZerk");
        ASSERT_EQ(view.recordCount(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(view.entry(i).offset, c.offsets[i]);
            EXPECT_EQ(view.entry(i).attributes, 0x28);
            EXPECT_EQ(view.entry(i).uniqueId, 0x6F8000 + i);
        }
        EXPECT_EQ(db.substr(c.offsets[0]), data);
        // The fields between the dates and the codes, and after them, are zero.
        EXPECT_EQ(db.substr(44, 16), std::string(16, '\0'));
        EXPECT_EQ(db.substr(68, 8), std::string(8, '\0'));
    }
}

TEST(StoreFiles, StoredNameKeepsTheExtension) {
    const std::string stem40 = std::string(35, 's');
    const std::pair<std::string, std::string> cases[] = {
        {stem40 + ".jpeg", std::string(27, 's') + ".jpeg"},
        {std::string(31, 'n'), std::string(31, 'n')},
        {std::string(40, 'n'), std::string(32, 'n')},
        {"a." + std::string(40, 'e'), ("a." + std::string(40, 'e')).substr(0, 32)},
        {std::string(30, 'd') + ".x:ff", std::string(30, 'd') + ".x"}, // a dot before a colon ends no extension
        {"photo.jpg", "photo.jpg"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(storedName(in), out) << in;

    // 32 bytes fill the field with no zero byte; 31 leave one.
    const Bytes full = buildStorageDatabase("", stem40 + ".jpeg", 0);
    EXPECT_EQ(full.substr(0, 32), std::string(27, 's') + ".jpeg");
    EXPECT_EQ(full[32], '\0'); // the attributes' high byte
    const Bytes shorter = buildStorageDatabase("", std::string(31, 'n'), 0);
    EXPECT_EQ(shorter[31], '\0');
}

TEST(StoreFiles, MissingSourceIsSkippedAndMakesNothing) {
    TempDir dir;
    RecordingHost host;
    const TaskReport report = storeFiles(storeEach({dir.file("gone.bin")}), host);
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_EQ(report.entries[0].outcome, EntryOutcome::Skipped);
    EXPECT_EQ(report.entries[0].reason, SkipReason::Missing);
    EXPECT_NE(report.entries[0].message.find(dir.file("gone.bin")), std::string::npos) << report.entries[0].message;
    EXPECT_FALSE(exists(dir.file("gone_bin.PDB")));
}

TEST(StoreFiles, StoredFilesComeBackByteForByte) {
    TempDir dir;
    std::vector<std::string> list;
    std::vector<std::pair<std::string, std::string>> originals;
    const std::size_t sizes[] = {0, 100, 40960, 40961, 81920, 1234567, 3 * 1024 * 1024 + 17};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string name = "f" + std::to_string(sizes[i]) + ".bin";
        const std::string data = randomBytes(sizes[i], static_cast<unsigned>(i));
        const std::string src = dir.write("src/" + name, data);
        originals.emplace_back(name, data);
        RecordingHost host;
        storeFiles(storeEach({src}), host);
        ASSERT_EQ(host.written.size(), 1u);
        list.push_back(host.written[0]);
    }
    EXPECT_EQ(list[0], dir.path() + "src/f0_bin.PDB");
    std::filesystem::create_directories(dir.path() + "out");
    RecordingHost host;
    const TaskReport report = unstoreFiles({list, UnstoreOptions{dir.path() + "out"}, windowSetup()}, host);
    EXPECT_EQ(report.outputs().size(), originals.size());
    for (const auto& [name, data] : originals)
        EXPECT_TRUE(readAll(dir.path() + "out/" + name) == data) << name;
}

TEST(StoreFiles, PerFileDestinations) {
    TempDir dir;
    const std::string src = dir.write("docs/a.bin", "abc");
    const std::string out = dir.path() + "out";
    std::filesystem::create_directories(out);
    StoreRequest request = storeEach({src, dir.path() + "docs/*.*", dir.file("gone")});
    request.options.destination = {DestinationKind::IntoFolder, out, -1}; // no separator at the end
    RecordingHost host;
    const TaskReport report = storeFiles(request, host);
    EXPECT_EQ(host.written, std::vector<std::string>{out + "/a_bin.PDB"});
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));
    // The directory and the missing file are passed over without a prompt.
    ASSERT_EQ(report.entries.size(), 3u);
    EXPECT_EQ(report.entries[1].outcome, EntryOutcome::Skipped);
    EXPECT_EQ(report.entries[2].outcome, EntryOutcome::Skipped);
    EXPECT_TRUE(host.prompts.empty());
    ASSERT_TRUE(report.closing);
    EXPECT_EQ(report.closing->id, MsgStoreComplete);
    EXPECT_EQ(report.closing->kind, PromptKind::Information);

    // A file of that name in the folder already: the new database stays beside its source.
    request.sources = {src};
    RecordingHost again;
    storeFiles(request, again);
    EXPECT_EQ(again.written, std::vector<std::string>{dir.path() + "docs/a_bin.PDB"});
}

TEST(StoreFiles, QueuedForAPalmDesktopUserThroughTheTemporaryFolder) {
    TempDir dir;
    const std::string src = dir.write("docs/a.bin", "abc");
    const std::string temp = dir.path() + "temp/";
    std::filesystem::create_directories(temp);
    const ScopedEnv tmpdir("TMPDIR", temp);
    FakeQueue queue;
    StoreRequest request = storeEach({src}, windowSetup(0, &queue));
    request.options.destination = {DestinationKind::PalmDesktopUser, dir.path() + "out", 0};

    // Staged in the temporary folder, queued, then removed; nothing beside the source or in the folder.
    RecordingHost host;
    const TaskReport report = storeFiles(request, host);
    ASSERT_EQ(queue.installed.size(), 1u);
    EXPECT_EQ(queue.installed[0].first, 0);
    EXPECT_EQ(queue.installed[0].second.substr(86), "abc");
    EXPECT_EQ(queue.paths, std::vector<std::string>{temp + "a_bin.PDB"});
    EXPECT_FALSE(exists(temp + "a_bin.PDB"));
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_TRUE(report.entries[0].queued);
    EXPECT_EQ(report.entries[0].output, "/queue/0/a_bin.PDB");
    EXPECT_TRUE(report.closing);

    // A failed install is a failed entry that keeps the database where its message says.
    queue.succeed = false;
    const TaskReport failed = storeFiles(request, host);
    EXPECT_TRUE(failed.stopped);
    ASSERT_TRUE(failed.failure());
    EXPECT_NE(failed.failure()->message.find(temp + "a_bin.PDB"), std::string::npos) << failed.failure()->message;
    EXPECT_TRUE(exists(temp + "a_bin.PDB"));
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));

    // No user chosen: the same.
    queue.succeed = true;
    request.options.destination.palmUser = -1;
    const TaskReport noUser = storeFiles(request, host);
    ASSERT_TRUE(noUser.failure());
    EXPECT_NE(noUser.failure()->message.find("a_bin.PDB"), std::string::npos) << noUser.failure()->message;
    EXPECT_EQ(queue.installed.size(), 1u);
}

TEST(StoreFiles, TemporaryArchiveName) {
    TempDir dir;
    EXPECT_EQ(temporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "Archive.zip");
    dir.write("Archive.zip", "");
    EXPECT_EQ(temporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "1Archive.zip");
    dir.write("1Archive.zip", "");
    EXPECT_EQ(temporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "2Archive.zip");
}

TEST(StoreFiles, ArchiveHoldsTheListedTrees) {
    TempDir dir;
    dir.write("books/novel/ch1.txt", "chapter one");
    dir.write("books/novel/parts/ch2.txt", randomBytes(200000, 9));
    std::filesystem::create_directories(dir.path() + "books/novel/empty");
    const std::string loose = dir.write("loose.bin", "loose");
    const std::string out = dir.path() + "out";
    const std::string temp = dir.path() + "temp/";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(temp);
    dir.write("temp/Archive.zip", "in the way");
    const ScopedEnv tmpdir("TMPDIR", temp);

    RecordingHost host;
    storeFiles(storeArchive({dir.path() + "books/novel/*.*", loose}, out), host);
    ASSERT_EQ(host.written, std::vector<std::string>{out + "/Archive.zip.pdb"});
    // The temporary archive is gone, the file in its way untouched.
    EXPECT_FALSE(exists(temp + "1Archive.zip"));
    EXPECT_EQ(readAll(temp + "Archive.zip"), "in the way");

    const Bytes db = readAll(out + "/Archive.zip.pdb");
    EXPECT_EQ(PalmDatabaseView(db).header().title(), "Archive.zip");
    RecordingHost unstore;
    unstoreFiles({{out + "/Archive.zip.pdb"}, UnstoreOptions{out}, windowSetup()}, unstore);
    const std::string zip = out + "/Archive.zip";
    ASSERT_TRUE(exists(zip));
    EXPECT_EQ(run("unzip -tq '" + zip + "'").rfind("No errors detected", 0), 0u);
    std::istringstream listing(run("unzip -Z1 '" + zip + "'"));
    std::set<std::string> names;
    for (std::string line; std::getline(listing, line);)
        names.insert(line);
    EXPECT_EQ(names, (std::set<std::string>{"novel/", "novel/ch1.txt", "novel/parts/", "novel/parts/ch2.txt",
                                            "novel/empty/", "loose.bin"}));
    EXPECT_EQ(run("unzip -p '" + zip + "' novel/parts/ch2.txt"), randomBytes(200000, 9));
    EXPECT_NE(run("zipinfo -v '" + zip + "' novel/ch1.txt").find("maximum"), std::string::npos);
}

TEST(StoreFiles, ArchiveEdgeCases) {
    TempDir dir;
    const ScopedEnv tmpdir("TMPDIR", dir.path());

    // An empty list makes nothing and still reports success.
    RecordingHost host;
    const TaskReport empty = storeFiles(storeArchive({}, dir.path()), host);
    EXPECT_TRUE(host.written.empty());
    ASSERT_TRUE(empty.closing);
    EXPECT_EQ(empty.closing->id, MsgStoreComplete);

    // Two entries under one name would lose one of them: refused.
    const std::string a = dir.write("a/x.txt", "a");
    const std::string b = dir.write("b/x.txt", "b");
    const TaskReport twice = storeFiles(storeArchive({a, b}, dir.path()), host);
    EXPECT_TRUE(twice.stopped);
    ASSERT_TRUE(twice.failure());
    EXPECT_NE(twice.failure()->message.find("x.txt"), std::string::npos) << twice.failure()->message;
    EXPECT_FALSE(exists(dir.file("Archive.zip.pdb")));
    EXPECT_FALSE(exists(dir.file("Archive.zip")));

    // A title that names a path stays one file name in the target folder.
    StoreRequest titled = storeArchive({a}, dir.path());
    titled.options.archiveTitle = "../up.zip";
    RecordingHost titledHost;
    storeFiles(titled, titledHost);
    EXPECT_EQ(titledHost.written, std::vector<std::string>{dir.path() + ".._up.zip.pdb"});
}
