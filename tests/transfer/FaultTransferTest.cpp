// The file tasks when the disk lets them down: a target folder that cannot be written, a disk that
// fills up, a source that goes away while the batch runs, and databases cut short at every length.
// Each ends with an error naming the file, the batch where the task says it stops, and no file that
// was there before destroyed or left half written.
#include "core/DocLayout.h"
#include "core/Error.h"
#include "platform/Files.h"
#include "support/TestSupport.h"
#include "transfer/FileRetrieve.h"
#include "transfer/Merge.h"
#include "transfer/Retrieve.h"
#include "transfer/Storage.h"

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

} // namespace

TEST(FaultTransfer, AnUnwritableTargetFolderIsAnErrorNamingTheOutput) {
    TempDir dir;
    const std::string blocker = dir.write("blocker", "a file, not a folder");
    const std::string target = blocker + "/"; // no folder can be made below a file, whoever runs
    const std::string source = dir.write("in/book.pdb", book("text"));
    const std::string stored = dir.write("in/file.pdb", BuildStorageDatabase("payload", "file.bin", 0));
    const std::string second = dir.write("in/second.pdb", book("more"));
    const auto before = snapshot(dir.path());

    RecordingHost host;
    try {
        BtnC4Click({source}, RetrieveOptions{target, false, false, false, true, {}}, host);
        FAIL() << "retrieval into a file's path succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "book.pdb.txt")) << e.what();
    }
    try {
        BtnC2Click({stored}, FileRetrieveOptions{target, {}}, host);
        FAIL() << "file retrieval into a file's path succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "file.bin")) << e.what();
    }
    MergeOptions merge;
    merge.MSText = target;
    try {
        MergePDB({source, stored}, merge, host);
        FAIL() << "merge into a file's path succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "Package.pdb")) << e.what();
    }
    StorageOptions store;
    store.destination = StorageDestination::ZIPL3;
    store.ZIPL2F = target;
    store.temporaryDirectory = dir.path();
    try {
        BtnC1Click({source}, store, host);
        FAIL() << "archive storage into a file's path succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "Archive.zip.pdb")) << e.what();
    }
    // The command line's way: the failure is told and the batch goes on to the next entry.
    std::vector<std::string> failed;
    RetrieveOptions cli{target, false, false, false, true, [&](const std::string& t) { failed.push_back(t); }};
    BtnC4Click({source, second}, cli, host);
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
    try {
        BtnC4Click({source}, RetrieveOptions{target, false, false, false, true, {}}, host);
        FAIL() << "retrieval onto a read-only disk succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "book.pdb.txt")) << e.what();
    }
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
    const std::string stored = dir.write("big.pdb", BuildStorageDatabase(text, "big.bin", 0));
    writeAll(target + "book.pdb.txt", "the old text");
    writeAll(target + "big.bin", "the old file");
    writeAll(target + "Package.pdb", "the old merge");
    const auto before = snapshot(target);

    RecordingHost host;
    try {
        BtnC4Click({source}, RetrieveOptions{target, false, false, false, true, {}}, host);
        FAIL() << "retrieval onto a full disk succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "book.pdb.txt")) << e.what();
    }
    try {
        BtnC2Click({stored}, FileRetrieveOptions{target, {}}, host);
        FAIL() << "file retrieval onto a full disk succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "big.bin")) << e.what();
    }
    MergeOptions merge;
    merge.MSText = target;
    try {
        MergePDB({source, stored}, merge, host);
        FAIL() << "merge onto a full disk succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "Package.pdb")) << e.what();
    }
    StorageOptions store;
    store.File2PDB = true;
    store.destination = StorageDestination::ZIPL3;
    store.ZIPL2F = target;
    const std::string plain = dir.write("plain.txt", text);
    try {
        BtnC1Click({plain}, store, host);
        FAIL() << "storage onto a full disk succeeded";
    } catch (const Error& e) {
        EXPECT_TRUE(mentions(e.what(), target + "plain_txt.PDB")) << e.what();
    }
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
        try {
            BtnC4Click(list, RetrieveOptions{out, false, false, false, true, {}}, host);
            FAIL() << "a missing source was passed over silently";
        } catch (const Error& e) {
            EXPECT_TRUE(mentions(e.what(), list[1])) << e.what();
        }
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
        std::vector<std::string> failed;
        BtnC4Click(list,
                   RetrieveOptions{out, false, false, false, true, [&](const std::string& t) { failed.push_back(t); }},
                   host);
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
        std::vector<std::string> failed;
        StorageOptions store;
        store.File2PDB = true;
        store.onEntryFailed = [&](const std::string& t) { failed.push_back(t); };
        BtnC1Click(list, store, host);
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
    const std::string storage = BuildStorageDatabase(story(300), "cut.bin", 0);
    const std::string good = dir.write("good.pdb", book("a good book"));
    const std::size_t listEnd = kRecordListOffset + RecordEntry::Size * 4 + 40;

    for (std::size_t length = 0; length <= listEnd; ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string cut = dir.write("cut.pdb", whole.substr(0, length));
        RecordingHost host;

        // Extract.
        writeAll(out + "cut.pdb.txt", "old");
        std::vector<std::string> failed;
        BtnC4Click({cut},
                   RetrieveOptions{out, false, false, false, true, [&](const std::string& t) { failed.push_back(t); }},
                   host);
        for (const std::string& f : failed)
            EXPECT_TRUE(mentions(f, cut)) << f;
        if (length < 68) { // too short to say it is an e-book: nothing written, the old file stays
            EXPECT_EQ(readAll(out + "cut.pdb.txt"), "old");
        }

        // Merge: a short input is refused before the old output is touched.
        writeAll(out + "Package.pdb", "old merge");
        MergeOptions merge;
        merge.MSText = out;
        try {
            MergePDB({good, cut}, merge, host);
            const PalmDatabaseView merged(readAll(out + "Package.pdb"));
            EXPECT_TRUE(merged.recordListComplete());
        } catch (const Error& e) {
            EXPECT_TRUE(mentions(e.what(), cut)) << e.what();
            EXPECT_EQ(readAll(out + "Package.pdb"), "old merge");
        }

        // Unstore.
        const std::string cutStore = dir.write("cutstore.pdb", storage.substr(0, std::min(length, storage.size())));
        std::vector<std::string> storeFailed;
        BtnC2Click({cutStore}, FileRetrieveOptions{out, [&](const std::string& t) { storeFailed.push_back(t); }}, host);
        for (const std::string& f : storeFailed)
            EXPECT_TRUE(mentions(f, cutStore)) << f;
        if (storeFailed.empty() && length >= 68) {
            const std::string back = readAll(out + "cut.bin");
            EXPECT_EQ(back, StoredFile(storage.substr(0, length)));
        }
    }
    EXPECT_EQ(readAll(good), book("a good book"));
}
