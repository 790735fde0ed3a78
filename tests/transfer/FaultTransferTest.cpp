// The file tasks when the disk lets them down: a target folder that cannot be written, a disk that
// fills up, a source that goes away while the batch runs, and databases cut short at every length.
// Each ends with an error naming the file, the batch where the task says it stops, and no file that
// was there before destroyed or left half written.
#include "core/DocLayout.h"
#include "platform/Files.h"
#include "support/TestSupport.h"
#include "transfer/ExtractText.h"
#include "transfer/MergeDatabases.h"
#include "transfer/StoreFiles.h"
#include "transfer/UnstoreFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>

using namespace folidex;
using namespace folidex::test;

namespace {

namespace fs = std::filesystem;

// A small tmpfs at a fresh folder, unmounted at the end; not mounted where the test may not mount
// (then the test is skipped).
class SmallDisk {
public:
    SmallDisk(const std::string& folder, const char* options) : m_folder(folder) {
        fs::create_directories(folder);
        m_mounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    // Remounts read-only, keeping what is there.
    bool makeReadOnly() { return ::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Every file below folder, with its bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().string()] = readAll(e.path().string());
    return files;
}

std::string book(std::string_view text, std::string_view title = "Book") {
    return BuildDocDatabase(text, title, DocBookOptions{});
}

std::string story(std::size_t size) {
    std::string s;
    while (s.size() < size)
        s += "Once upon a time there were " + std::to_string(s.size()) + " words in a line.\n";
    s.resize(size);
    return s;
}

bool mentions(const std::string& text, const std::string& path) {
    return text.find(path) != std::string::npos;
}

// The message of the failure that stopped the task: empty when it ran to its end.
std::string stoppedBy(const TaskReport& report) {
    return report.stopped && report.failure() ? report.failure()->message : std::string();
}

ExtractRequest extract(std::vector<std::string> sources, const std::string& folder,
                       const TaskSetup& setup = windowSetup()) {
    ExtractRequest r{std::move(sources), {}, setup};
    r.options.saveTo = folder;
    return r;
}

UnstoreRequest unstore(std::vector<std::string> sources, const std::string& folder,
                       const TaskSetup& setup = windowSetup()) {
    return {std::move(sources), UnstoreOptions{folder}, setup};
}

MergeRequest merge(std::vector<std::string> sources, const std::string& folder) {
    MergeRequest r{std::move(sources), {}, windowSetup()};
    r.options.destination.folder = folder;
    return r;
}

StoreRequest store(std::vector<std::string> sources, StorageMode mode, const std::string& folder,
                   const TaskSetup& setup = windowSetup()) {
    StoreRequest r{std::move(sources), {}, setup};
    r.options.mode = mode;
    r.options.destination = {DestinationKind::IntoFolder, folder, -1};
    return r;
}

} // namespace

TEST(FaultTransfer, AnUnwritableTargetFolderIsAnErrorNamingTheOutput) {
    TempDir dir;
    const std::string blocker = dir.write("blocker", "a file, not a folder");
    const std::string target = blocker + "/"; // no folder can be made below a file, whoever runs
    const std::string source = dir.write("in/book.pdb", book("text"));
    const std::string stored = dir.write("in/file.pdb", buildStorageDatabase("payload", "file.bin", 0));
    const std::string second = dir.write("in/second.pdb", book("more"));
    const auto before = snapshot(dir.path());
    const ScopedEnv tmpdir("TMPDIR", dir.path());

    RecordingHost host;
    const std::string extracted = stoppedBy(extractText(extract({source}, target), host));
    EXPECT_TRUE(mentions(extracted, target + "book.pdb.txt")) << "extract: " << extracted;
    const std::string unstored = stoppedBy(unstoreFiles(unstore({stored}, target), host));
    EXPECT_TRUE(mentions(unstored, target + "file.bin")) << "unstore: " << unstored;
    const std::string merged = stoppedBy(mergeDatabases(merge({source, stored}, target), host));
    EXPECT_TRUE(mentions(merged, target + "Package.pdb")) << "merge: " << merged;
    const std::string archived = stoppedBy(storeFiles(store({source}, StorageMode::Archive, target), host));
    EXPECT_TRUE(mentions(archived, target + "Archive.zip.pdb")) << "archive: " << archived;

    // The command line's way: the failure is told and the batch goes on to the next entry.
    const TaskReport cli = extractText(extract({source, second}, target, commandLineSetup()), host);
    const std::vector<std::string> failed = problems(cli);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_TRUE(mentions(failed[1], "second.pdb.txt")) << failed[1];

    EXPECT_EQ(snapshot(dir.path()), before) << "a failed write left or changed a file";
}

TEST(FaultTransfer, AReadOnlyDiskKeepsItsFilesAndNamesTheOutput) {
    TempDir dir;
    const std::string target = dir.path() + "ro/";
    SmallDisk disk(target, "size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the unwritable folder test covers the error path";
    writeAll(target + "book.pdb.txt", "the old text");
    ASSERT_TRUE(disk.makeReadOnly());
    const std::string source = dir.write("book.pdb", book(story(20000)));

    RecordingHost host;
    host.confirmsReplace = true; // the old file stands for one the user agreed to replace
    const std::string failed = stoppedBy(extractText(extract({source}, target), host));
    EXPECT_TRUE(mentions(failed, target + "book.pdb.txt")) << failed;
    EXPECT_EQ(readAll(target + "book.pdb.txt"), "the old text");
    EXPECT_EQ(snapshot(target).size(), 1u);
}

TEST(FaultTransfer, AFullDiskLeavesTheOldOutputWholeAndNoPartFile) {
    TempDir dir;
    const std::string target = dir.path() + "small/";
    SmallDisk disk(target, "size=64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const std::string text = story(300000); // far more than the disk holds
    const std::string source = dir.write("book.pdb", book(text));
    const std::string stored = dir.write("big.pdb", buildStorageDatabase(text, "big.bin", 0));
    writeAll(target + "book.pdb.txt", "the old text");
    writeAll(target + "big.bin", "the old file");
    writeAll(target + "Package.pdb", "the old merge");
    const auto before = snapshot(target);

    RecordingHost host;
    host.confirmsReplace = true; // the old files stand for those the user agreed to replace
    const std::string extracted = stoppedBy(extractText(extract({source}, target), host));
    EXPECT_TRUE(mentions(extracted, target + "book.pdb.txt")) << "extract: " << extracted;
    const std::string unstored = stoppedBy(unstoreFiles(unstore({stored}, target), host));
    EXPECT_TRUE(mentions(unstored, target + "big.bin")) << "unstore: " << unstored;
    const std::string merged = stoppedBy(mergeDatabases(merge({source, stored}, target), host));
    EXPECT_TRUE(mentions(merged, target + "Package.pdb")) << "merge: " << merged;
    const std::string plain = dir.write("plain.txt", text);
    const std::string each = stoppedBy(storeFiles(store({plain}, StorageMode::EachFile, target), host));
    EXPECT_TRUE(mentions(each, target + "plain_txt.PDB")) << "store: " << each;
    EXPECT_EQ(snapshot(target), before) << "a failed write left a part file or changed an old one";
    EXPECT_TRUE(host.written.empty());
}

TEST(FaultTransfer, ASourceRemovedMidBatch) {
    TempDir dir;
    const std::string out = dir.path() + "out/";
    fs::create_directories(out);
    const std::vector<std::string> list = {dir.write("a.pdb", book("first")), dir.write("b.pdb", book("second")),
                                           dir.write("c.pdb", book("third"))};

    // The window's way: the batch ends at the missing file, with an error naming it; the text of the
    // entry before it stays written.
    {
        test::RemovingHost host;
        host.victim = list[1];
        const std::string failed = stoppedBy(extractText(extract(list, out), host));
        EXPECT_TRUE(mentions(failed, list[1])) << failed;
        EXPECT_EQ(readAll(out + "a.pdb.txt"), "first");
        EXPECT_FALSE(fs::exists(out + "b.pdb.txt"));
        EXPECT_FALSE(fs::exists(out + "c.pdb.txt"));
    }
    // The command line's way: the missing file is told and the batch goes on.
    {
        writeAll(list[1], book("second"));
        fs::remove_all(out);
        fs::create_directories(out);
        test::RemovingHost host;
        host.victim = list[1];
        const std::vector<std::string> failed = problems(extractText(extract(list, out, commandLineSetup()), host));
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_TRUE(mentions(failed[0], list[1])) << failed[0];
        EXPECT_EQ(readAll(out + "a.pdb.txt"), "first");
        EXPECT_EQ(readAll(out + "c.pdb.txt"), "third");
    }
    // Storage per file: the same, told and passed over.
    {
        writeAll(list[1], book("second"));
        test::RemovingHost host;
        host.victim = list[1];
        StoreRequest request = store(list, StorageMode::EachFile, {}, commandLineSetup());
        request.options.destination.kind = DestinationKind::BesideSource;
        const std::vector<std::string> failed = problems(storeFiles(request, host));
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_TRUE(mentions(failed[0], list[1])) << failed[0];
        EXPECT_TRUE(fs::exists(dir.path() + "a_pdb.PDB"));
        EXPECT_TRUE(fs::exists(dir.path() + "c_pdb.PDB"));
    }
}

// Extract, unstore and merge on an e-book, a storage database and a merge input cut at every length of its header,
// record list and first bytes of data: never a crash, an error that names the file, and the output
// that was there before left whole when the task fails.
TEST(FaultTransfer, DatabasesTruncatedAtEveryLength) {
    TempDir dir;
    const std::string out = dir.path() + "out/";
    fs::create_directories(out);
    const std::string whole = book(story(9000), "Cut");
    const std::string storage = buildStorageDatabase(story(300), "cut.bin", 0);
    const std::string good = dir.write("good.pdb", book("a good book"));
    const std::size_t listEnd = kRecordListOffset + RecordEntry::Size * 4 + 40;

    for (std::size_t length = 0; length <= listEnd; ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string cut = dir.write("cut.pdb", whole.substr(0, length));
        RecordingHost host;
        host.confirmsReplace = true; // the old outputs stand for any file the user agreed to replace

        // Extract: a book cut before its last record starts is no whole book, never a shorter text.
        writeAll(out + "cut.pdb.txt", "old");
        const std::vector<std::string> extractFailed =
            problems(extractText(extract({cut}, out, commandLineSetup()), host));
        for (const std::string& f : extractFailed)
            EXPECT_TRUE(mentions(f, cut)) << f;
        EXPECT_FALSE(extractFailed.empty());
        EXPECT_EQ(readAll(out + "cut.pdb.txt"), "old");

        // Merge: a short input is refused before the old output is touched.
        writeAll(out + "Package.pdb", "old merge");
        const TaskReport merged = mergeDatabases(merge({good, cut}, out), host);
        if (const EntryReport* failure = merged.failure()) {
            EXPECT_TRUE(mentions(failure->message, cut)) << failure->message;
            EXPECT_EQ(readAll(out + "Package.pdb"), "old merge");
        } else {
            const std::string package = readAll(out + "Package.pdb");
            const PalmDatabaseView view(package);
            EXPECT_TRUE(view.recordListComplete());
        }

        // Unstore.
        const std::string cutStore = dir.write("cutstore.pdb", storage.substr(0, std::min(length, storage.size())));
        const std::vector<std::string> storeFailed =
            problems(unstoreFiles(unstore({cutStore}, out, commandLineSetup()), host));
        for (const std::string& f : storeFailed)
            EXPECT_TRUE(mentions(f, cutStore)) << f;
        if (storeFailed.empty() && length >= 68) {
            const std::string back = readAll(out + "cut.bin");
            EXPECT_EQ(back, storedFileBytes(storage.substr(0, length)));
        }
    }
    EXPECT_EQ(readAll(good), book("a good book"));
}
