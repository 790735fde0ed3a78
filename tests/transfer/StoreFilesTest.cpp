#include "transfer/Storage.h"

#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"
#include "transfer/FileRetrieve.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

using namespace folidex;
using namespace folidex::test;

inline folidex::FileRetrieveOptions toDir(const std::string& directory) {
    folidex::FileRetrieveOptions o;
    o.ToFileDir = directory;
    return o;
}

namespace {

constexpr std::int32_t kDay = 1700000000 - 1700000000 % 86400;

struct FakeInstall : InstallTarget {
    int users = 1;
    bool succeed = true;
    std::vector<std::pair<int, std::string>> installed; // with the file's bytes at the time
    int userCount() const override { return users; }
    bool installFile(int userIndex, const std::string& path) override {
        installed.emplace_back(userIndex, readAll(path));
        return succeed;
    }
};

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

TEST(Storage, LayoutBySize) {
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
        const Bytes db = BuildStorageDatabase(data, "photo.jpg", kDay);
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

TEST(Storage, StoredNameKeepsTheExtension) {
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
        EXPECT_EQ(StoredName(in), out) << in;

    // 32 bytes fill the field with no zero byte; 31 leave one.
    const Bytes full = BuildStorageDatabase("", stem40 + ".jpeg", 0);
    EXPECT_EQ(full.substr(0, 32), std::string(27, 's') + ".jpeg");
    EXPECT_EQ(full[32], '\0'); // the attributes' high byte
    const Bytes shorter = BuildStorageDatabase("", std::string(31, 'n'), 0);
    EXPECT_EQ(shorter[31], '\0');
}

TEST(Storage, MissingSourceDoesNothing) {
    TempDir dir;
    EXPECT_FALSE(ZIPPDB(dir.file("gone.bin"), "gone.bin", dir.file("out.pdb"), 0));
    EXPECT_FALSE(exists(dir.file("out.pdb")));
}

TEST(Storage, StoredFilesComeBackByteForByte) {
    TempDir dir;
    std::vector<std::string> list;
    std::vector<std::pair<std::string, std::string>> originals;
    const std::size_t sizes[] = {0, 100, 40960, 40961, 81920, 1234567, 3 * 1024 * 1024 + 17};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const std::string name = "f" + std::to_string(sizes[i]) + ".bin";
        const std::string data = randomBytes(sizes[i], static_cast<unsigned>(i));
        const std::string src = dir.write("src/" + name, data);
        originals.emplace_back(name, data);
        StorageOptions options;
        options.File2PDB = true;
        RecordingHost host;
        BtnC1Click({src}, options, host);
        ASSERT_EQ(host.written.size(), 1u);
        list.push_back(host.written[0]);
    }
    EXPECT_EQ(list[0], dir.path() + "src/f0_bin.PDB");
    std::filesystem::create_directories(dir.path() + "out");
    RecordingHost host;
    const FileRetrieveResult result = BtnC2Click(list, toDir(dir.path() + "out"), host);
    EXPECT_EQ(result.ToFileDir, dir.path() + "out/");
    for (const auto& [name, data] : originals)
        EXPECT_TRUE(readAll(dir.path() + "out/" + name) == data) << name;
}

TEST(Storage, PerFileDestinations) {
    TempDir dir;
    const std::string src = dir.write("docs/a.bin", "abc");
    const std::string out = dir.path() + "out";
    std::filesystem::create_directories(out);
    StorageOptions options;
    options.File2PDB = true;
    options.destination = StorageDestination::ZIPL3;
    options.ZIPL2F = out; // no separator at the end
    RecordingHost host;
    BtnC1Click({src, dir.path() + "docs/*.*", dir.file("gone")}, options, host);
    EXPECT_EQ(host.written, std::vector<std::string>{out + "/a_bin.PDB"});
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgStoreComplete);
    EXPECT_EQ(host.messages[0].kind, PromptKind::Information);

    // A file of that name in the directory already: the new database stays beside its source.
    RecordingHost again;
    BtnC1Click({src}, options, again);
    EXPECT_EQ(again.written, std::vector<std::string>{dir.path() + "docs/a_bin.PDB"});

    // Auto install: queued, then removed; a failed install keeps the database and says so.
    FakeInstall install;
    options.destination = StorageDestination::ZIPAI;
    options.install = &install;
    options.UList2 = 0;
    std::filesystem::remove(dir.file("docs/a_bin.PDB"));
    BtnC1Click({src}, options, host);
    ASSERT_EQ(install.installed.size(), 1u);
    EXPECT_EQ(install.installed[0].second.substr(86), "abc");
    EXPECT_FALSE(exists(dir.file("docs/a_bin.PDB")));
    install.succeed = false;
    EXPECT_THROW(BtnC1Click({src}, options, host), Error);
    EXPECT_TRUE(exists(dir.file("docs/a_bin.PDB")));
    options.UList2 = -1; // no user chosen
    EXPECT_THROW(BtnC1Click({src}, options, host), Error);
}

TEST(Storage, TemporaryArchiveName) {
    TempDir dir;
    EXPECT_EQ(TemporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "Archive.zip");
    dir.write("Archive.zip", "");
    EXPECT_EQ(TemporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "1Archive.zip");
    dir.write("1Archive.zip", "");
    EXPECT_EQ(TemporaryArchivePath(dir.path(), "Archive.zip"), dir.path() + "2Archive.zip");
}

TEST(Storage, ArchiveHoldsTheListedTrees) {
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

    StorageOptions options;
    options.ZIPL2F = out;
    options.temporaryDirectory = temp;
    RecordingHost host;
    BtnC1Click({dir.path() + "books/novel/*.*", loose}, options, host);
    ASSERT_EQ(host.written, std::vector<std::string>{out + "/Archive.zip.pdb"});
    // The temporary archive is gone, the file in its way untouched.
    EXPECT_FALSE(exists(temp + "1Archive.zip"));
    EXPECT_EQ(readAll(temp + "Archive.zip"), "in the way");

    const Bytes db = readAll(out + "/Archive.zip.pdb");
    EXPECT_EQ(PalmDatabaseView(db).header().title(), "Archive.zip");
    RecordingHost unstore;
    BtnC2Click({out + "/Archive.zip.pdb"}, toDir(out), unstore);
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

TEST(Storage, ArchiveEdgeCases) {
    TempDir dir;
    StorageOptions options;
    options.ZIPL2F = dir.path();
    options.temporaryDirectory = dir.path();

    // An empty list makes nothing and still reports success.
    RecordingHost host;
    BtnC1Click({}, options, host);
    EXPECT_TRUE(host.written.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].id, MsgStoreComplete);

    // Two entries under one name would lose one of them: refused.
    const std::string a = dir.write("a/x.txt", "a");
    const std::string b = dir.write("b/x.txt", "b");
    EXPECT_THROW(BtnC1Click({a, b}, options, host), Error);
    EXPECT_FALSE(exists(dir.file("Archive.zip.pdb")));

    // A title that names a path stays one file name in the target directory.
    options.ZIPPDBTitle = "../up.zip";
    RecordingHost titled;
    BtnC1Click({a}, options, titled);
    EXPECT_EQ(titled.written, std::vector<std::string>{dir.path() + ".._up.zip.pdb"});
}
