// The file tasks on names made to escape: stored names and e-book titles holding "/", "..", "\" and
// control bytes, sources with 255-byte names, an output name that is a link to a file elsewhere, and
// a merge whose output is one of its inputs. Nothing may be written outside the target folder and no
// input may change.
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

using namespace folidex;
using namespace folidex::test;

namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && !e.is_symlink())
            files[e.path().string()] = readAll(e.path().string());
    return files;
}

// The name fields to try: each is put into the header's 32 bytes as it stands.
const std::string kHostileNames[] = {
    "../../escaped.txt",
    "/etc/passwd",
    "..",
    ".",
    "..\\..\\win.txt",
    "a/../../b",
    std::string("ctl\x01\x1b[2J\x7f\n\r.txt"),
    "   ",
    std::string(32, '/'),
    std::string("name\0../hidden", 14),
    std::string(32, 'n'),
};

Bytes withName(Bytes db, std::string_view name) {
    db.replace(0, 32, 32, '\0');
    db.replace(0, std::min<std::size_t>(name.size(), 32), name.substr(0, 32));
    return db;
}

// The files the task added, anywhere below root: all must be directly in out.
void expectOnlyIn(const std::map<std::string, std::string>& before, const std::string& root, const std::string& out,
                  std::size_t expected) {
    std::size_t added = 0;
    for (const auto& [path, bytes] : snapshot(root)) {
        const auto old = before.find(path);
        if (old != before.end()) {
            EXPECT_EQ(old->second, bytes) << path << " changed";
            continue;
        }
        ++added;
        EXPECT_EQ(directoryPart(path), out) << path << " was written outside the target folder";
    }
    EXPECT_EQ(added, expected);
}

ExtractRequest extract(const std::string& book, const std::string& folder, bool titleAsFileName,
                       const TaskSetup& setup = windowSetup()) {
    ExtractRequest r{{book}, {}, setup};
    r.options.saveTo = folder;
    r.options.titleAsFileName = titleAsFileName;
    return r;
}

} // namespace

TEST(HostileTransfer, StoredNamesAndTitlesStayInsideTheTargetFolder) {
    for (const std::string& name : kHostileNames) {
        SCOPED_TRACE(toHex(name));
        TempDir dir;
        const std::string out = dir.path() + "deep/er/out/";
        fs::create_directories(out);
        const std::string stored =
            dir.write("deep/stored.pdb", withName(buildStorageDatabase("payload", "x", 0), name));
        const std::string book =
            dir.write("deep/book.pdb", withName(BuildDocDatabase("the text", "x", DocBookOptions{}), name));
        const auto before = snapshot(dir.path());

        RecordingHost host;
        unstoreFiles({{stored}, UnstoreOptions{out}, windowSetup()}, host);
        ASSERT_EQ(host.written.size(), 1u);
        EXPECT_EQ(readAll(host.written[0]), "payload");
        expectOnlyIn(before, dir.path(), out, 1);

        const auto middle = snapshot(dir.path());
        extractText(extract(book, out, true), host); // named after the title
        ASSERT_EQ(host.written.size(), 2u);
        EXPECT_EQ(readAll(host.written[1]), "the text");
        expectOnlyIn(middle, dir.path(), out, 1);
    }
}

TEST(HostileTransfer, AnOutputNameThatIsALinkIsReplacedNotFollowed) {
    TempDir dir;
    const std::string out = dir.path() + "out/";
    fs::create_directories(out);
    const std::string precious = dir.write("precious.txt", "keep me");
    fs::create_symlink(precious, out + "book.pdb.txt");
    const std::string book = dir.write("book.pdb", BuildDocDatabase("new text", "Book", DocBookOptions{}));

    // Kept unless the user agrees; replaced then, the link and not what it leads to.
    RecordingHost host;
    extractText(extract(book, out, false), host);
    EXPECT_EQ(host.replaceQuestions, std::vector<std::string>{out + "book.pdb.txt"});
    EXPECT_TRUE(fs::is_symlink(out + "book.pdb.txt"));
    host.confirmsReplace = true;
    extractText(extract(book, out, false), host);
    EXPECT_EQ(readAll(precious), "keep me");
    EXPECT_EQ(readAll(out + "book.pdb.txt"), "new text");
    EXPECT_FALSE(fs::is_symlink(out + "book.pdb.txt"));
}

TEST(HostileTransfer, LongSourceNamesEndInAnErrorNamingTheFile) {
    TempDir dir;
    const std::string out = dir.path() + "out/";
    fs::create_directories(out);
    // 255 bytes is the longest file name; the outputs add ".txt" or "_pdb.PDB" and cannot be made.
    const std::string name = std::string(251, 'b') + ".pdb";
    ASSERT_EQ(name.size(), 255u);
    const std::string book = dir.write(name, BuildDocDatabase("text", "Book", DocBookOptions{}));
    const auto before = snapshot(dir.path());

    RecordingHost host;
    std::vector<std::string> failed = problems(extractText(extract(book, out, false, commandLineSetup()), host));
    StoreRequest store;
    store.sources = {book};
    store.setup = commandLineSetup();
    store.options.mode = StorageMode::EachFile;
    for (const std::string& f : problems(storeFiles(store, host)))
        failed.push_back(f);
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_NE(failed[0].find(out + name + ".txt"), std::string::npos) << failed[0];
    EXPECT_NE(failed[1].find(std::string(251, 'b') + "_pdb.PDB"), std::string::npos) << failed[1];
    EXPECT_EQ(snapshot(dir.path()), before);

    // Named after the title instead, the same book is retrieved.
    EXPECT_TRUE(problems(extractText(extract(book, out, true, commandLineSetup()), host)).empty());
    EXPECT_EQ(readAll(out + "Book.txt"), "text");
}

TEST(HostileTransfer, AMergeWhoseOutputIsAnInputIsRefusedAndTheInputKept) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", BuildDocDatabase("first", "A", DocBookOptions{}));
    const std::string b = dir.write("b.pdb", BuildDocDatabase("second", "B", DocBookOptions{}));
    fs::create_symlink(b, dir.file("link.pdb"));
    fs::create_hard_link(a, dir.file("hard.pdb"));
    const auto before = snapshot(dir.path());

    // The output named as typed, through a link, through a hard link and through "./".
    const std::pair<std::string, std::string> outputs[] = {
        {dir.path(), "a.pdb"},
        {dir.path(), "link.pdb"},
        {dir.path(), "hard.pdb"},
        {dir.path() + "./", "b.pdb"},
    };
    for (const auto& [folder, file] : outputs) {
        SCOPED_TRACE(folder + file);
        MergeRequest request;
        request.sources = {a, b};
        request.setup = windowSetup();
        request.options.destination.folder = folder;
        request.options.outputName = file;
        RecordingHost host;
        const TaskReport report = mergeDatabases(request, host);
        ASSERT_TRUE(report.failure()) << "the merge replaced one of its inputs";
        EXPECT_NE(report.failure()->message.find(file), std::string::npos) << report.failure()->message;
        EXPECT_TRUE(host.written.empty());
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}
