/*
 * Stores files as databases of 40960-byte records and checks the bytes buildStorageDatabase makes,
 * the per-file and archive modes of the storeFiles task, and the way back through unstoreFiles.
 * Helpers build a StoreRequest for one mode, and a RecordingHost notes what the task wrote and
 * asked. Archives are taken out of their database and judged by the unzip and zipinfo programs,
 * which must be installed. Tests that look at staged files first point TMPDIR at a folder of their
 * own, and hosts that look around during yield see what exists just while the task runs.
 */
#include "transfer/StoreFiles.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "transfer/UnstoreFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace folidex;
using namespace folidex::test;

namespace {

// 1700000000 % 86400 is 80000, so kDay is 1699920000, an exact multiple of the seconds in a day.
// It fits the signed 32-bit date, which must come back from the header unchanged.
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
        // The bytes are read now because the task removes the staged file once install has
        // returned; the path kept below leads nowhere by then.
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

// Runs a shell command and returns what it wrote to standard output, zero bytes included, since
// the buffer is appended by count. A non-zero exit puts "FAILED: " in front, so a comparison with
// the expected output fails instead of passing on partial data.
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
    // Data is cut into 40960-byte records and the record count is size / 40960 + 1, so an exact
    // multiple ends in an empty record: 40960 bytes give two entries, data from 78 + 2 * 8 = 94,
    // and a second record at 94 + 40960 = 41054, which is also the file's length. The last case
    // has 3 + 1 records, so its data starts at 78 + 32 = 110.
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
        // Comparing the bytes from the first offset to the end, rather than record by record, also
        // shows that no gap lies between records and nothing follows the last.
        EXPECT_EQ(db.substr(c.offsets[0]), data);
        // The fields between the dates and the codes, and after them, are zero.
        EXPECT_EQ(db.substr(44, 16), std::string(16, '\0'));
        EXPECT_EQ(db.substr(68, 8), std::string(8, '\0'));
    }
}

TEST(StoreFiles, StoredNameKeepsTheExtension) {
    // 35 bytes here, 40 with ".jpeg". The name field has 32, so the stem gives way: 32 - 5 leaves
    // 27 bytes of it in front of the whole extension.
    const std::string stem40 = std::string(35, 's');
    // A 31-byte name stays as it is, while one of 40 without a dot is cut at 32. An extension of
    // 41 bytes would not fit at all, so "a." and its e's are cut plainly. If ".x:ff" counted as an
    // extension, the result would be 27 d's and ".x:ff" instead of the first 32 bytes.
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
    // An empty file, sizes on and just past the 40960-byte record border, twice that border, and
    // two larger ones that need 31 and 77 records.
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
    // The databases are files named f0_bin.PDB and so on, so getting f0.bin back depends on the
    // name kept in the header, not on the database's file name.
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
    // Three kinds of source: a file, a folder given with the *.* pattern, and a path that does not
    // exist. Files are stored one by one in this mode, so just the first gives an output, but each
    // source gets a report entry, in list order.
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

    // The folder is kept to whatever it holds: a storage database of that name is replaced, any other
    // file kept with a message, and nothing goes beside the source.
    request.sources = {src};
    writeAll(dir.file("docs/a.bin"), "abcd");
    RecordingHost again;
    storeFiles(request, again);
    EXPECT_EQ(again.written, std::vector<std::string>{out + "/a_bin.PDB"});
    EXPECT_EQ(readAll(out + "/a_bin.PDB"), buildStorageDatabase("abcd", "a.bin", 0));
    // The file is no longer a storage database, so the task has to leave it; having the output's
    // name is not reason enough to replace it.
    writeAll(out + "/a_bin.PDB", "someone's notes");
    RecordingHost kept;
    const TaskReport keptReport = storeFiles(request, kept);
    ASSERT_EQ(keptReport.entries.size(), 1u);
    EXPECT_EQ(keptReport.entries[0].reason, SkipReason::Kept);
    EXPECT_EQ(readAll(out + "/a_bin.PDB"), "someone's notes");
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));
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

    // Staged in a private folder under the temporary folder, queued, then removed; nothing beside the
    // source or in the folder.
    RecordingHost host;
    const TaskReport report = storeFiles(request, host);
    ASSERT_EQ(queue.installed.size(), 1u);
    EXPECT_EQ(queue.installed[0].first, 0);
    EXPECT_EQ(queue.installed[0].second.substr(86), "abc");
    ASSERT_EQ(queue.paths.size(), 1u);
    EXPECT_EQ(queue.paths[0].rfind(temp, 0), 0u) << queue.paths[0];
    EXPECT_EQ(fileNamePart(queue.paths[0]), "a_bin.PDB");
    EXPECT_NE(directoryPart(queue.paths[0]), temp);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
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
    const std::string& message = failed.failure()->message;
    const std::size_t at = message.find("kept at \"");
    ASSERT_NE(at, std::string::npos) << message;
    const std::string kept = message.substr(at + 9, message.find('"', at + 9) - at - 9);
    EXPECT_EQ(kept.rfind(temp, 0), 0u) << kept;
    EXPECT_EQ(readAll(kept).substr(86), "abc");
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));

    // No user chosen: the same.
    queue.succeed = true;
    // The queue works again, so the failure has to come from the missing choice of user. The count
    // of installed files stays at 1, which shows that the queue was not handed this database.
    request.options.destination.palmUser = -1;
    const TaskReport noUser = storeFiles(request, host);
    ASSERT_TRUE(noUser.failure());
    EXPECT_NE(noUser.failure()->message.find("a_bin.PDB"), std::string::npos) << noUser.failure()->message;
    EXPECT_EQ(queue.installed.size(), 1u);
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
    // Takes the name the archive has in the temporary folder. The task must work round it in a
    // folder of its own, and must not remove it when tidying up.
    dir.write("temp/Archive.zip", "in the way");
    const ScopedEnv tmpdir("TMPDIR", temp);

    // While it exists, the archive is the user's alone, in a folder of the user's alone.
    struct WatchingHost : RecordingHost {
        std::string temp;
        std::set<std::string> seen; // what the task keeps in the temporary folder, with its mode
        void yield() override {
            RecordingHost::yield();
            for (const auto& e : std::filesystem::recursive_directory_iterator(temp)) {
                if (e.path().string() == temp + "Archive.zip")
                    continue; // the user's own
                struct stat st {};
                ::stat(e.path().c_str(), &st);
                char mode[8];
                std::snprintf(mode, sizeof mode, "%o", st.st_mode & 0777);
                // The private folder's name is not known in advance, so it is entered as "folder".
                // As seen is a set, it holds one item however often the same entry turns up.
                seen.insert((e.is_directory() ? std::string("folder") : e.path().filename().string()) + " " + mode);
            }
        }
    } host;
    host.temp = temp;
    storeFiles(storeArchive({dir.path() + "books/novel/*.*", loose}, out), host);
    ASSERT_EQ(host.written, std::vector<std::string>{out + "/Archive.zip.pdb"});
    // Exact equality does two jobs: no other entry or mode was seen, and the archive really was
    // there during a yield. An empty set would fail.
    EXPECT_EQ(host.seen, (std::set<std::string>{"folder 700", "Archive.zip 600"}));
    // The temporary archive is gone, the file in its way untouched.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 1);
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
    // Names start at the listed folder, so books/ does not appear. Folders have entries of their
    // own, ending in a slash, which is how the empty one survives.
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

    // Two files of one name: both kept, the later one inside a folder named after its own.
    const std::string a = dir.write("a/x.txt", "a");
    const std::string b = dir.write("b/x.txt", "b");
    RecordingHost twiceHost;
    storeFiles(storeArchive({a, b}, dir.path()), twiceHost);
    ASSERT_EQ(twiceHost.written, std::vector<std::string>{dir.file("Archive.zip.pdb")});
    const Bytes db = readAll(dir.file("Archive.zip.pdb"));
    // What follows the header and record list is the archive itself, whatever the number of
    // records, because the records lie back to back.
    writeAll(dir.file("twice.zip"), db.substr(PalmDatabaseView(db).entry(0).offset));
    EXPECT_EQ(run("unzip -p '" + dir.file("twice.zip") + "' x.txt"), "a");
    EXPECT_EQ(run("unzip -p '" + dir.file("twice.zip") + "' b/x.txt"), "b");

    // A title that names a path stays one file name in the target folder.
    StoreRequest titled = storeArchive({a}, dir.path());
    // The slash becomes an underscore, giving ".._up.zip", and .pdb is added; without the slash
    // the dots no longer lead to a parent folder.
    titled.options.archiveTitle = "../up.zip";
    RecordingHost titledHost;
    storeFiles(titled, titledHost);
    EXPECT_EQ(titledHost.written, std::vector<std::string>{dir.path() + ".._up.zip.pdb"});
}

namespace {

// The names and permissions of an archive's entries, as zipinfo lists them ("drwxr-xr-x novel/").
std::set<std::string> zipListing(const std::string& zip) {
    std::istringstream listing(run("zipinfo -l '" + zip + "'"));
    std::set<std::string> entries;
    for (std::string line; std::getline(listing, line);) {
        std::istringstream fields(line);
        std::string mode, version, system, size, type, csize, method, date, time, name;
        // Entry lines have ten fields, the name last. The mode test drops the lines zipinfo prints
        // around the list, whose first word starts with neither d nor -. Names are read up to a
        // space, so files listed this way must not have spaces in theirs.
        if (fields >> mode >> version >> system >> size >> type >> csize >> method >> date >> time >> name &&
            (mode[0] == 'd' || mode[0] == '-'))
            entries.insert(mode + " " + name);
    }
    return entries;
}

// The archive a store into dir made, taken out of its database.
std::string archiveOf(const TempDir& dir) {
    const Bytes db = readAll(dir.file("Archive.zip.pdb"));
    writeAll(dir.file("check.zip"), db.substr(PalmDatabaseView(db).entry(0).offset));
    return dir.file("check.zip");
}

} // namespace

// Entries are named after what they are, never "./" or "../", and keep their permissions.
TEST(StoreFiles, ArchiveNamesAndModes) {
    TempDir dir;
    const ScopedEnv tmpdir("TMPDIR", dir.path());
    dir.write("top/inner/a.txt", "a");
    dir.write("top/private.txt", "p");
    ::chmod(dir.file("top/private.txt").c_str(), 0600);
    ::chmod(dir.file("top/inner").c_str(), 0750);
    const std::string saved = std::filesystem::current_path().string();
    // From here "." is inner and ".." is top. The current folder belongs to the whole process, so
    // it is put back before the first assertion that can leave the test early.
    std::filesystem::current_path(dir.file("top/inner"));
    RecordingHost host;
    const TaskReport report = storeFiles(storeArchive({directoryEntry("."), directoryEntry("..")}, dir.path()), host);
    std::filesystem::current_path(saved);
    ASSERT_EQ(host.written.size(), 1u) << ::testing::PrintToString(problems(report));
    // inner is packed twice, once by itself and once below top. The 0750 and 0600 set above must
    // appear as drwxr-x--- and -rw-------; the other modes are those the entries were made with.
    EXPECT_EQ(zipListing(archiveOf(dir)), (std::set<std::string>{
                                              "drwxr-x--- inner/",
                                              "-rw-r--r-- inner/a.txt",
                                              "drwxr-xr-x top/",
                                              "drwxr-x--- top/inner/",
                                              "-rw-r--r-- top/inner/a.txt",
                                              "-rw------- top/private.txt",
                                          }));
}

// A file that cannot be read, or is no regular file, is named by the error.
TEST(StoreFiles, AnUnreadableFileIsNamed) {
    TempDir dir;
    const std::string locked = dir.write("tree/locked.txt", "secret");
    ::chmod(locked.c_str(), 0);
    ::chmod(dir.path().c_str(), 0777); // the ordinary user below may work here
    // Giving up root cannot be undone, so the body runs in a child and hands back a text: empty
    // for success, otherwise what went wrong.
    const std::string failure = inChild([&]() -> std::string {
        // Root can read a file of mode 0, which would void the test. The group is changed first,
        // since after setuid the process may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "cannot become an ordinary user";
        const ScopedEnv tmpdir("TMPDIR", dir.path());
        // /dev/zero can be opened and read without end, so it has to be turned down for its kind.
        // For the tree, the file inside it is the one the error must name.
        for (const std::string& entry : {directoryEntry(dir.file("tree")), std::string("/dev/zero")}) {
            RecordingHost host;
            const TaskReport report = storeFiles(storeArchive({entry}, dir.path()), host);
            const std::string named = entry == "/dev/zero" ? entry : locked;
            if (!report.failure() || report.failure()->message.find("\"" + named + "\"") == std::string::npos)
                return "no failure naming " + named + ": " + ::testing::PrintToString(problems(report));
        }
        return exists(dir.file("Archive.zip.pdb")) ? "an archive was stored" : "";
    });
    EXPECT_EQ(failure, "");
}

namespace {

// Looks, each time the task yields, at everything under the temporary folder: what the task keeps
// there while it runs must be the user's alone.
class TemporaryWatcher : public RecordingHost {
public:
    explicit TemporaryWatcher(std::string temp) : m_temp(std::move(temp)) {}
    void yield() override {
        RecordingHost::yield();
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_temp)) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) != 0)
                continue;
            const unsigned mode = st.st_mode & 0777;
            // Folders must be exactly 0700 and everything else exactly 0600; a stricter mode
            // counts as exposed too.
            if (S_ISDIR(st.st_mode) ? mode != 0700 : mode != 0600)
                exposed.insert(e.path().string());
            else if (S_ISREG(st.st_mode))
                ++privateFilesSeen;
        }
    }
    std::set<std::string> exposed;
    // Counts sightings, not files: one archive present during three yields adds three. It guards
    // against a run in which exposed stays empty because nothing was there to look at.
    int privateFilesSeen = 0;

private:
    std::string m_temp;
};

} // namespace

// The archive is made where only its user can reach it, also when what it packs is open to all.
TEST(StoreFiles, TheArchiveIsPrivateWhileItIsMade) {
    TempDir dir;
    const std::string temp = dir.path() + "tmp/";
    std::filesystem::create_directories(temp);
    const ScopedEnv tmpdir("TMPDIR", temp);
    // The source is made readable to everyone below, so an archive that took over its mode would
    // show up in exposed.
    const std::string shared = dir.write("shared.txt", randomBytes(100000, 4));
    ::chmod(shared.c_str(), 0644);
    TemporaryWatcher host(temp);
    storeFiles(storeArchive({shared}, dir.path()), host);
    ASSERT_EQ(host.written, std::vector<std::string>{dir.file("Archive.zip.pdb")});
    EXPECT_GT(host.privateFilesSeen, 0) << "the archive was never seen: the test proves nothing";
    EXPECT_TRUE(host.exposed.empty()) << ::testing::PrintToString(host.exposed);
    EXPECT_TRUE(std::filesystem::is_empty(temp));
}
