// What no command may lose or damage: a file that holds an output's name, a read-only file, a
// file that is no database given to a header edit, the sources and staged files of an install, and
// the numbered names of runs that share a folder; and no command may hang on input that is no
// regular file.
#include "cli/Cli.h"
#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"
#include "ebook/MakeEbooks.h"
#include "platform/Paths.h"
#include "support/EpubMaker.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"
#include "transfer/MergeDatabases.h"
#include "transfer/StoreFiles.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <streambuf>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace folidex;
using namespace folidex::test;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome command(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream o, e;
    cli::CliStreams streams{in, o, e, false};
    args.insert(args.begin(), "folidex-cli");
    Outcome r;
    r.status = cli::runCli(args, streams);
    r.out = o.str();
    r.err = e.str();
    return r;
}

std::string docBook(std::string_view text, std::string_view title = "Book") {
    return BuildDocDatabase(text, title, DocBookOptions{});
}

unsigned modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The names in a folder.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// One command's output over an existing file: the command line, where its output goes, a file of
// another kind to put there first, and a file of the kind the command makes (empty: the command
// replaces nothing on its own).
struct OutputCase {
    const char* what;
    std::vector<std::string> args;
    std::string output;
    std::string otherKind;
    std::string ownKind;
};

std::vector<OutputCase> outputCases(const TempDir& dir) {
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    const std::string story = dir.write("src/story.txt", "A new story.\r\n");
    const std::string book = dir.write("src/book.pdb", docBook("The book's text."));
    const std::string bin = dir.write("src/data.bin", randomBytes(5000, 3));
    const std::string stored =
        dir.write("src/received.pdb", buildStorageDatabase("new settings", ".bashrc", 0)); // a received file
    const std::string storage = buildStorageDatabase("stored before", "old.bin", 0);
    const std::string merged =
        mergeDatabaseBytes({makeDatabase("Old", "DATAdata", {"record", "other"})}, {"old.pdb"}, MergeOptions{}, 0);
    return {
        {"ebook beside its source", {"ebook", story}, dir.file("src/story_txt.PDB"), "my letter", docBook("old")},
        {"extract", {"extract", "--out-dir", out, book}, out + "/book.pdb.txt", "my notes", ""},
        // An e-book of the same name beside the file is no storage database.
        {"store --each", {"store", "--each", bin}, dir.file("src/data_bin.PDB"), docBook("a book"), storage},
        {"store into an archive",
         {"store", "--out-dir", out, bin},
         out + "/Archive.zip.pdb",
         docBook("a book"),
         storage},
        {"unstore", {"unstore", "--out-dir", out, stored}, out + "/.bashrc", "alias ls='ls -F'\n", ""},
        // Into the folder asked for, whatever is there: never beside the source instead.
        {"store --each --out-dir",
         {"store", "--each", "--out-dir", out, bin},
         out + "/data_bin.PDB",
         docBook("a book"),
         storage},
        {"merge", {"merge", "--out-dir", out, book}, out + "/Package.pdb", "my package list\n", merged},
        // A database that no merge made is someone's: a book under the output's name is kept.
        {"merge over a book", {"merge", "--out-dir", out, book}, out + "/Package.pdb", docBook("a book"), merged},
    };
}

} // namespace

// An existing file under an output's name is replaced only when it is of the kind the command makes,
// or with --force; a read-only file never; a replaced file keeps its mode.
TEST(NothingLost, AnOutputReplacesOnlyWhatItMayReplace) {
    TempDir dir;
    for (const OutputCase& c : outputCases(dir)) {
        SCOPED_TRACE(c.what);

        writeAll(c.output, c.otherKind);
        ::chmod(c.output.c_str(), 0640);
        Outcome kept = command(c.args);
        EXPECT_EQ(kept.status, 1);
        EXPECT_TRUE(contains(kept.err, "\"" + c.output + "\"") && contains(kept.err, "--force")) << kept.err;
        EXPECT_EQ(readAll(c.output), c.otherKind);

        if (!c.ownKind.empty()) {
            writeAll(c.output, c.ownKind);
            ::chmod(c.output.c_str(), 0600);
            const Outcome own = command(c.args);
            EXPECT_EQ(own.status, 0) << own.err;
            EXPECT_NE(readAll(c.output), c.ownKind);
            EXPECT_EQ(modeOf(c.output), 0600u);
        }

        std::vector<std::string> forced = c.args;
        forced.insert(forced.begin() + 1, "--force");
        writeAll(c.output, c.otherKind);
        ::chmod(c.output.c_str(), 0640);
        const Outcome replaced = command(forced);
        EXPECT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_NE(readAll(c.output), c.otherKind);
        EXPECT_EQ(modeOf(c.output), 0640u);
        const std::string made = readAll(c.output);

        // Read-only: kept even with --force (for the superuser too).
        writeAll(c.output, c.otherKind);
        ::chmod(c.output.c_str(), 0444);
        const Outcome readOnly = command(forced);
        EXPECT_EQ(readOnly.status, 1);
        EXPECT_TRUE(contains(readOnly.err, c.output) && contains(readOnly.err, "read-only")) << readOnly.err;
        EXPECT_EQ(readAll(c.output), c.otherKind);
        ::chmod(c.output.c_str(), 0644);
        EXPECT_FALSE(made.empty());
    }
}

// Every reader refuses what is no regular file, by name, at once: a device that never ends and a
// FIFO that no one writes.
TEST(NothingLost, InputThatIsNoRegularFileIsRefusedAtOnce) {
    TempDir dir;
    const std::string fifo = dir.file("pipe.pdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    for (const std::string& input : {std::string("/dev/zero"), fifo}) {
        const std::vector<std::vector<std::string>> commands = {
            {"ebook", "--out-dir", out, input},
            {"extract", "--out-dir", out, input},
            {"store", "--each", "--out-dir", out, input},
            {"store", "--out-dir", out, input},
            {"unstore", "--out-dir", out, input},
            {"merge", "--out-dir", out, input},
            {"info", input},
            {"info", input, "--type", "BOOK"},
            {"dump", input},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + input);
            // In a child with an alarm: a reader that waits for ever fails the test instead of hanging it.
            const std::string failure = inChild([&]() -> std::string {
                ::alarm(20);
                const Outcome r = command(args);
                if (r.status != 1)
                    return "status " + std::to_string(r.status) + ": " + r.err;
                if (!contains(r.err, input))
                    return "no error naming the input: " + r.err;
                return "";
            });
            EXPECT_EQ(failure, "");
        }
    }
}

// A header is edited in place only in a .pdb or .prc file (any letter case) whose header and record
// list fit it; anything else keeps every byte.
TEST(NothingLost, HeaderEditsTouchOnlyDatabases) {
    TempDir dir;
    std::string letter = "Dear Ann,\r\n";
    for (int i = 0; i < 40; ++i)
        letter += "the weather here is fine and the books are many.\r\n";
    const Bytes database = makeDatabase("Notes", "DATAdata", {"one", "two"});
    struct Case {
        const char* name;
        std::string bytes;
        bool edited;
    };
    const Case cases[] = {
        {"letter.txt", letter, false},
        {"letter.pdb", letter, false},  // the name of a database, the bytes of a letter
        {"notes.txt", database, false}, // a database under another name
        {"short.pdb", database.substr(0, 60), false},
        {"cut.pdb", database.substr(0, 90), false}, // its record list runs past its end
        {"notes.pdb", database, true},
        {"notes.PrC", database, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, c.bytes);
        const Outcome r = command({"info", path, "--type", "BOOK"});
        if (c.edited) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(readAll(path).substr(60, 4), "BOOK");
            EXPECT_EQ(readAll(path).substr(64), c.bytes.substr(64));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(contains(r.err, path)) << r.err;
            EXPECT_FALSE(contains(r.out, "successfully")) << r.out;
            EXPECT_EQ(readAll(path), c.bytes);
        }
    }
}

TEST(NothingLost, MergeCodesDefaultEachToTheFirstInput) {
    TempDir dir;
    const std::string a = dir.write("a.pdb", makeDatabase("A", "DATAdata", {"x"}));
    const std::string b = dir.write("b.pdb", makeDatabase("B", "TEXtREAd", {"y"}));
    const std::string out = dir.path();
    ASSERT_EQ(command({"merge", "--out-dir", out, "--output", "t.pdb", "--type", "BOOK", a, b}).status, 0);
    EXPECT_EQ(readAll(dir.file("t.pdb")).substr(60, 8), "BOOKdata");
    ASSERT_EQ(command({"merge", "--out-dir", out, "--output", "c.pdb", "--creator", "MOBI", a, b}).status, 0);
    EXPECT_EQ(readAll(dir.file("c.pdb")).substr(60, 8), "DATAMOBI");

    // A resource database lays out its entries otherwise: refused by what it is.
    TestDatabase app;
    app.header.setTitle("App");
    app.header.type = DatabaseHeader::code("appl");
    app.header.creator = DatabaseHeader::code("Abcd");
    app.header.attributes = AttrResourceDatabase;
    app.records = {"code0000"};
    const std::string prc = dir.write("app.prc", app.bytes());
    const Outcome r = command({"merge", "--out-dir", out, "--output", "r.pdb", a, prc});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, prc) && contains(r.err, "resource database")) << r.err;
    EXPECT_FALSE(exists(dir.file("r.pdb")));
}

// Staged files go through a folder of the user's own, never beside the source or into the current
// folder; two of one name both reach the queue; nothing stays once queued.
TEST(NothingLost, InstallStagesPrivatelyAndQueuesEveryFile) {
    TempDir dir;
    const PalmDesktopFixture palm(dir);
    const std::string a = dir.write("a/book.txt", "First book.");
    const std::string b = dir.write("b/book.txt", "Second book.");
    const std::string besideA = dir.write("a/book_txt.PDB", docBook("a book the user keeps"));

    const Outcome ebooks = command({"ebook", "--install", "Bob", a, b});
    ASSERT_EQ(ebooks.status, 0) << ebooks.err;
    EXPECT_EQ(ebooks.out, palm.install + "book_txt.PDB\n" + palm.install + "book_txt1.PDB\n");
    EXPECT_EQ(DecodeDocBook(readAll(palm.install + "book_txt.PDB")), "First book.");
    EXPECT_EQ(DecodeDocBook(readAll(palm.install + "book_txt1.PDB")), "Second book.");
    EXPECT_EQ(readAll(besideA), docBook("a book the user keeps"));
    EXPECT_TRUE(namesIn(palm.temp).empty());

    // Storage beside an e-book of the name it stages under, and an archive with one in the current
    // folder: neither is touched.
    const std::string story = dir.write("s/story.txt", "text");
    const std::string storyBook = dir.write("s/story_txt.PDB", docBook("the story"));
    const std::string cwd = dir.path() + "s";
    const std::string inCwd = dir.write("s/Archive.zip.pdb", "the user's own");
    const std::string saved = fs::current_path().string();
    fs::current_path(cwd);
    const Outcome each = command({"store", "--each", "--install", "Bob", story});
    const Outcome archive = command({"store", "--install", "Bob", story});
    fs::current_path(saved);
    EXPECT_EQ(each.status, 0) << each.err;
    EXPECT_EQ(archive.status, 0) << archive.err;
    EXPECT_EQ(readAll(storyBook), docBook("the story"));
    EXPECT_EQ(readAll(inCwd), "the user's own");
    EXPECT_TRUE(exists(palm.install + "story_txt.PDB"));
    EXPECT_TRUE(exists(palm.install + "Archive.zip.pdb"));
    EXPECT_TRUE(namesIn(palm.temp).empty());
}

// A source is deleted only once its book is written and queued; when queueing fails the staged book
// is kept, private, where the message says.
TEST(NothingLost, AFailedInstallKeepsTheSourceAndTheStagedBook) {
    TempDir dir;
    const PalmDesktopFixture palm(dir);
    fs::remove(dir.path() + "Palm/BobF"); // the Install folder cannot be made
    const std::string source = dir.write("books/story.txt", "The story.");
    const Outcome r = command({"ebook", "--install", "Bob", "--delete-original", source});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readAll(source), "The story.");
    // The message names the staged file, which is there, readable by the user alone.
    const std::size_t at = r.err.find(palm.temp);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string staged = r.err.substr(at, r.err.find('"', at) - at);
    ASSERT_TRUE(exists(staged)) << staged;
    EXPECT_EQ(DecodeDocBook(readAll(staged)), "The story.");
    EXPECT_EQ(modeOf(staged), 0600u);
    EXPECT_EQ(modeOf(directoryPart(staged)), 0700u);
}

// --delete-original deletes a source only when its book holds all of it: a part left out, a
// character with no form in the code page or a bound hit keeps the source, and the message says why.
TEST(NothingLost, ASourceIsDeletedOnlyWhenItsBookHoldsAllOfIt) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string source;
        std::string why;
    };
    // A damaged file that the spine does not list takes nothing from the book.
    test::writeEpub(dir.file("extra.epub"), "Extra", {{"c1.xhtml", "<p>One.</p>"}},
                    {{"OEBPS/c2.xhtml", "<html><body><p>Two.</body></html>"}});
    // The spine lists c2.xhtml too: a chapter that is not well-formed is left out of the book.
    test::writeEpub(dir.file("partly.epub"), "Partly", {{"c1.xhtml", "<p>One.</p>"}, {"c2.xhtml", "<p>Two.</b>"}});
    test::writeEpub(dir.file("huge.epub"), "Huge",
                    {{"c1.xhtml", "<p>One.</p>"}, {"c2.xhtml", "<p>" + std::string((64 << 20) + 16, 'x') + "</p>"}});
    const Case cases[] = {
        {"a character without a form", dir.write("ru.txt", "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 war\n"),
         "5 characters of it had no form in CP1252"},
        {"a chapter that is not well-formed", dir.file("partly.epub"), "part of it was left out"},
        {"a chapter over the bound", dir.file("huge.epub"), "part of it was left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = command({"ebook", "--codepage", "CP1252", "--delete-original", c.source});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(exists(c.source));
        EXPECT_TRUE(contains(r.err, "Kept \"" + c.source + "\"") && contains(r.err, c.why)) << r.err;
        EXPECT_EQ(r.out, outputNameFor(c.source) + "\n");
    }
    // A book that holds all of its source: the source goes, in silence.
    const std::string whole = dir.write("whole.txt", "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0\n");
    const Outcome r = command({"ebook", "--codepage", "CP1251", "--delete-original", whole, dir.file("extra.epub")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(exists(whole));
    EXPECT_FALSE(exists(dir.file("extra.epub")));
}

// A book queued under a name already waiting in the user's Install folder takes a free name: the
// one waiting is never replaced, for e-books, storage and merges alike.
TEST(NothingLost, TheInstallQueueKeepsWhatWaitsInIt) {
    TempDir dir;
    const PalmDesktopFixture palm(dir);
    const std::string a = dir.write("a/story.txt", "The first story.");
    const std::string b = dir.write("b/story.txt", "The second story.");
    ASSERT_EQ(command({"ebook", "--install", "Bob", "--delete-original", a}).status, 0);
    const Outcome second = command({"ebook", "--install", "Bob", "--delete-original", b});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, palm.install + "story_txt1.PDB\n");
    EXPECT_EQ(DecodeDocBook(readAll(palm.install + "story_txt.PDB")), "The first story.");
    EXPECT_EQ(DecodeDocBook(readAll(palm.install + "story_txt1.PDB")), "The second story.");

    const std::string one = dir.write("one.pdb", makeDatabase("One", "DATAdata", {"1"}));
    const std::string two = dir.write("two.pdb", makeDatabase("Two", "DATAdata", {"2"}));
    ASSERT_EQ(command({"merge", "--install", "Bob", one}).status, 0);
    ASSERT_EQ(command({"merge", "--install", "Bob", two}).status, 0);
    EXPECT_EQ(readAll(palm.install + "Package.pdb").substr(0, 3), "One");
    EXPECT_EQ(readAll(palm.install + "Package1.pdb").substr(0, 3), "Two");
    EXPECT_TRUE(namesIn(palm.temp).empty());
}

// A walk through a folder (a directory's book, an archive) takes no link to a file outside the folder:
// another user could plant one in a shared folder to have a private file copied into a readable
// book. The link is named; --follow-links takes it.
TEST(NothingLost, AWalkDoesNotFollowLinksOutOfTheFolder) {
    TempDir dir;
    const std::string secret = dir.write("home/secret.txt", "my password is hunter2");
    ::chmod(secret.c_str(), 0600);
    const std::string shared = dir.path() + "shared/books";
    dir.write("shared/books/a.txt", "A public story. ");
    dir.write("shared/books/c.txt", "Its ending.");
    fs::create_symlink(secret, shared + "/b.txt");
    fs::create_symlink(shared + "/a.txt", shared + "/d.txt"); // inside the folder: taken
    const std::string out = dir.path() + "out";
    fs::create_directories(out);

    const Outcome book = command({"ebook", "--out-dir", out, shared});
    ASSERT_EQ(book.status, 0) << book.err;
    EXPECT_TRUE(contains(book.err, "Left out \"" + shared + "/b.txt\"")) << book.err;
    const std::string text = DecodeDocBook(readAll(out + "/books1_htm.PDB"));
    EXPECT_EQ(text, "A public story. Its ending.A public story. ");
    const Outcome archive = command({"store", "--out-dir", out, shared});
    ASSERT_EQ(archive.status, 0) << archive.err;
    EXPECT_TRUE(contains(archive.err, "Left out \"" + shared + "/b.txt\"")) << archive.err;
    EXPECT_FALSE(contains(readAll(out + "/Archive.zip.pdb"), "hunter2"));

    // Asked for, the link is followed, and the book is as private as the file it holds.
    const Outcome followed = command({"ebook", "--follow-links", "--out-dir", out, shared});
    ASSERT_EQ(followed.status, 0) << followed.err;
    const std::string made = followed.out.substr(0, followed.out.size() - 1);
    EXPECT_TRUE(contains(DecodeDocBook(readAll(made)), "hunter2"));
    EXPECT_EQ(modeOf(made), 0600u);
}

// An output is no more readable by others than its sources: a private file never gives a book, a
// storage database, a text or a package that others may read, also over a file that they could.
TEST(NothingLost, OutputsAreNoMoreReadableThanTheirSources) {
    TempDir dir;
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    const std::string story = dir.write("src/story.txt", "A private story.");
    const std::string data = dir.write("src/data.bin", "private bytes");
    const std::string book = dir.write("src/book.pdb", docBook("A private book."));
    const std::string stored = dir.write("src/stored.pdb", buildStorageDatabase("private bytes", "kept.bin", 0));
    for (const std::string& source : {story, data, book, stored})
        ::chmod(source.c_str(), 0600);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"ebook", story}, dir.file("src/story_txt.PDB")},
        {{"ebook", "--out-dir", out, story}, out + "/story_txt.PDB"}, // then story_txt1.PDB, never over it
        {{"store", "--each", data}, dir.file("src/data_bin.PDB")},
        {{"store", "--out-dir", out, data}, out + "/Archive.zip.pdb"},
        {{"extract", "--out-dir", out, book}, out + "/book.pdb.txt"},
        {{"unstore", "--out-dir", out, stored}, out + "/kept.bin"},
        {{"merge", "--out-dir", out, book}, out + "/Package.pdb"},
    };
    for (const auto& [args, output] : cases) {
        SCOPED_TRACE(args[0] + " " + output);
        const Outcome made = command(args);
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(modeOf(output), 0600u);
        // Over a file of its own kind that others could read: they can no more.
        ::chmod(output.c_str(), 0644);
        std::vector<std::string> again = args;
        again.insert(again.begin() + 1, "--force");
        const Outcome replaced = command(again);
        ASSERT_EQ(replaced.status, 0) << replaced.err;
        EXPECT_EQ(modeOf(replaced.out.substr(0, replaced.out.size() - 1)), 0600u);
    }
}

// Runs that write into one folder at once each claim a name of their own: no book is lost to
// another; storage databases of one name replace one another whole.
TEST(NothingLost, ConcurrentRunsNumberTheirOutputs) {
    constexpr int kRuns = 8;
    for (const bool storage : {false, true}) {
        SCOPED_TRACE(storage ? "store --each --out-dir" : "ebook --out-dir");
        TempDir dir;
        const std::string out = dir.path() + "out";
        fs::create_directories(out);
        std::vector<std::string> sources;
        for (int i = 0; i < kRuns; ++i)
            sources.push_back(dir.write("s" + std::to_string(i) + "/same.txt", "Text number " + std::to_string(i)));
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kRuns; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(go[1]);
                char c;
                (void)!::read(go[0], &c, 1); // all start together
                const std::string& s = sources[static_cast<std::size_t>(i)];
                const Outcome r = storage ? command({"store", "--each", "--out-dir", out, s})
                                          : command({"ebook", "--out-dir", out, s});
                ::_exit(r.status);
            }
            children.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]); // the end of the pipe lets every child go
        for (const pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // Every source's text is in exactly one output.
        std::multiset<std::string> texts;
        std::vector<std::string> outputs;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file() && e.path().extension() == ".PDB")
                outputs.push_back(e.path().string());
        for (const std::string& o : outputs) {
            const Bytes db = readAll(o);
            texts.insert(storage ? db.substr(PalmDatabaseView(db).entry(0).offset) : DecodeDocBook(db));
        }
        if (storage) {
            // Each replaces the storage database of the one before it in the folder, whole: one is
            // left, holding one of the texts, and nothing went beside a source.
            ASSERT_EQ(outputs, std::vector<std::string>{out + "/same_txt.PDB"});
            EXPECT_EQ(namesIn(out).size(), 1u);
            EXPECT_EQ(texts.begin()->rfind("Text number ", 0), 0u);
            continue;
        }
        ASSERT_EQ(outputs.size(), std::size_t(kRuns));
        for (int i = 0; i < kRuns; ++i)
            EXPECT_EQ(texts.count("Text number " + std::to_string(i)), 1u) << i;
        EXPECT_EQ(namesIn(out).size(), std::size_t(kRuns)); // same_txt.PDB, same_txt1.PDB, ...
    }
}

// A text that outgrows one e-book is refused as it grows, not once it has filled the memory.
TEST(NothingLost, ATextTooLongForABookIsRefusedAsItGrows) {
    TempDir dir;
    const std::string tabs = dir.write("tabs.txt", std::string(20 << 20, '\t'));
    const std::string failure = inChild([&]() -> std::string {
        const Outcome r = command({"ebook", "--tabs", "spaces", "--tab-spaces", "50", tabs});
        if (r.status != 1 || !contains(r.err, tabs) || !contains(r.err, "too long"))
            return "status " + std::to_string(r.status) + ": " + r.err;
        struct rusage use {};
        ::getrusage(RUSAGE_SELF, &use);
        if (use.ru_maxrss > 900 * 1024) // kilobytes; the whole text would take 1 GB
            return "the process grew to " + std::to_string(use.ru_maxrss / 1024) + " MB";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(exists(dir.file("tabs_txt.PDB")));
}

// Memory follows the work, not the input: a source too large for any book is refused by its size
// before it is read, and a file named like a book that is none is found out from its end alone.
TEST(NothingLost, ASourceTooLargeForABookIsRefusedBeforeItIsRead) {
    TempDir dir;
    // Sparse: three gigabytes that take no room on the disk.
    const std::string big = dir.write("big.txt", "");
    fs::resize_file(big, std::uint64_t{3} << 30);
    const std::string epub = dir.write("big.epub", "");
    fs::resize_file(epub, std::uint64_t{3} << 30);
    const std::string raw = dir.write("raw.txt", "");
    fs::resize_file(raw, std::uint64_t{300} << 20);
    struct Case {
        std::vector<std::string> args;
        std::string why;
    };
    const Case cases[] = {
        {{"ebook", big}, "it is 3072 MB; a source of more than 1023 MB cannot make one e-book"},
        {{"ebook", epub}, "is not a ZIP archive"},
        // Taken unfiltered, the text is the source: no larger than a book's text.
        {{"ebook", "--breaks", "none", "--keep-tags", "--keep-single-breaks", "--no-compress", raw},
         "taken unfiltered, a source of more than 255 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const std::string failure = inChild([&]() -> std::string {
            const Outcome r = command(c.args);
            if (r.status != 1 || !contains(r.err, "\"" + c.args.back() + "\"") || !contains(r.err, c.why))
                return "status " + std::to_string(r.status) + ": " + r.err;
            struct rusage use {};
            ::getrusage(RUSAGE_SELF, &use);
            if (use.ru_maxrss > 100 * 1024) // kilobytes
                return "the process grew to " + std::to_string(use.ru_maxrss / 1024) + " MB";
            return "";
        });
        EXPECT_EQ(failure, "");
    }
    EXPECT_EQ(namesIn(dir.path()).size(), 3u);
}

#if defined(__SANITIZE_ADDRESS__)
#define FOLIDEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLIDEX_SANITIZED 1
#endif
#endif

// Memory running out while a file is read is an error that names the file; a header and a record
// list need none of the rest of the file. (Extract and merge read a database in bounded pieces and do
// not run out.)
TEST(NothingLost, MemoryRunningOutNamesTheFile) {
#ifdef FOLIDEX_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
#else
    TempDir dir;
    // Sparse: two gigabytes that take no room on the disk.
    const std::string big = dir.write("big.txt", "");
    fs::resize_file(big, std::uint64_t{2} << 30);
    const std::string book = dir.write("big.pdb", docBook("x"));
    fs::resize_file(book, std::uint64_t{2} << 30);
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    const std::vector<std::vector<std::string>> commands = {
        {"ebook", "--out-dir", out, big},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const std::string failure = inChild([&]() -> std::string {
            const struct rlimit limit { std::uint64_t{1} << 30, std::uint64_t{1} << 30 };
            ::setrlimit(RLIMIT_AS, &limit);
            const Outcome r = command(args);
            if (r.status != 1 || !contains(r.err, args.back()) || contains(r.err, "std::bad_alloc"))
                return "status " + std::to_string(r.status) + ": " + r.err;
            return "";
        });
        EXPECT_EQ(failure, "");
    }
    // A header is shown and edited, and a record list dumped, from the file's first bytes, however big
    // the file is.
    const std::string failure = inChild([&]() -> std::string {
        const struct rlimit limit { std::uint64_t{1} << 30, std::uint64_t{1} << 30 };
        ::setrlimit(RLIMIT_AS, &limit);
        const Outcome shown = command({"info", book});
        const Outcome edited = command({"info", book, "--title", "Big"});
        const Outcome dumped = command({"dump", book});
        if (shown.status != 0 || !contains(shown.out, "Book"))
            return "info: status " + std::to_string(shown.status) + ": " + shown.err;
        if (edited.status != 0)
            return "info --title: status " + std::to_string(edited.status) + ": " + edited.err;
        if (dumped.status != 0 || !contains(dumped.out, "Text records:       1 to 1"))
            return "dump: status " + std::to_string(dumped.status) + ": " + dumped.err;
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(fs::file_size(book), std::uint64_t{2} << 30);
#endif
}

// Standard input that never ends is refused once it passes what one e-book can be made of (here,
// taken unfiltered, the text one book holds), not held until the memory is gone.
TEST(NothingLost, StandardInputWithoutEndIsRefusedAtABooksSize) {
    struct Zeros : std::streambuf {
        char bytes[1 << 16] = {};
        int_type underflow() override {
            setg(bytes, bytes, bytes + sizeof bytes);
            return 0;
        }
    };
#ifdef FOLIDEX_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
#else
    TempDir dir;
    const std::string failure = inChild([&]() -> std::string {
        // Bounds the child, should the read ever be unbounded again.
        const struct rlimit limit { std::uint64_t{2} << 30, std::uint64_t{2} << 30 };
        ::setrlimit(RLIMIT_AS, &limit);
        ::alarm(60);
        ::chdir(dir.path().c_str());
        Zeros zeros;
        std::istream in(&zeros);
        std::ostringstream out, err;
        cli::CliStreams streams{in, out, err, false};
        const int status = cli::runCli({"folidex-cli", "ebook", "--quick", "--breaks", "none", "--no-compress",
                                        "--keep-tags", "--keep-single-breaks"},
                                       streams);
        if (status != 1 || !contains(err.str(), "standard input: it is more than 255 MB"))
            return "status " + std::to_string(status) + ": " + err.str();
        struct rusage use {};
        ::getrusage(RUSAGE_SELF, &use);
        if (use.ru_maxrss > 900 * 1024) // kilobytes
            return "the process grew to " + std::to_string(use.ru_maxrss / 1024) + " MB";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(namesIn(dir.path()).empty());
#endif
}

namespace {

// Starts folidex-cli with args, interrupts it by signal after delay, and waits for it.
int interrupted(const std::vector<std::string>& args, int signal, std::chrono::milliseconds delay) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        const std::string program = binDir() + "/folidex-cli";
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    std::this_thread::sleep_for(delay);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace

// Ctrl-C or SIGTERM at any moment of a directory's conversion or an archive's making leaves nothing
// behind: no joined file in the directory for the next run to merge in, nothing in the temporary
// folder, no hidden temporaries beside the outputs.
TEST(NothingLost, AnInterruptedRunLeavesNothingBehind) {
    if (!exists(binDir() + "/folidex-cli"))
        GTEST_SKIP() << "folidex-cli is not built";
    TempDir dir;
    const std::string temp = dir.path() + "tmp/";
    fs::create_directories(temp);
    const ScopedEnv tmpdir("TMPDIR", temp);
    for (int i = 0; i < 3; ++i)
        dir.write("Novel/part" + std::to_string(i) + ".txt", randomBytes(3 << 20, static_cast<unsigned>(i)));
    const std::string novel = dir.path() + "Novel";
    const std::set<std::string> before = namesIn(novel);
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    int ended = 0;
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const int ms : {20, 80, 200, 400}) {
            SCOPED_TRACE(std::to_string(signal) + " after " + std::to_string(ms) + " ms");
            const int ebook = interrupted({"ebook", novel}, signal, std::chrono::milliseconds(ms));
            const int store = interrupted({"store", "--out-dir", out, novel}, signal, std::chrono::milliseconds(ms));
            ended += WIFSIGNALED(ebook) + WIFSIGNALED(store);
            std::set<std::string> now = namesIn(novel);
            now.erase("Novel1_htm.PDB"); // the book, when the run ended before the signal
            EXPECT_EQ(now, before);
            EXPECT_TRUE(namesIn(temp).empty());
            std::set<std::string> outputs = namesIn(out);
            outputs.erase("Archive.zip.pdb");
            EXPECT_TRUE(outputs.empty());
        }
    }
    EXPECT_GT(ended, 0) << "every run ended before its signal: the test proves nothing";
}

// Ctrl-C or SIGTERM while a document is with the word processor ends the word processor and all it
// started, and leaves nothing of its work in the temporary folder.
TEST(NothingLost, AnInterruptedWordImportEndsTheWordProcessor) {
    if (!exists(binDir() + "/folidex-cli"))
        GTEST_SKIP() << "folidex-cli is not built";
    TempDir dir;
    const std::string temp = dir.path() + "tmp/";
    fs::create_directories(temp);
    const ScopedEnv tmpdir("TMPDIR", temp);
    const std::string pidFile = dir.file("office.pid");
    // A word processor that starts a helper and takes its time, as a real one does.
    const StandInWordProcessor office(dir, {.atStart = "echo $$ > '" + pidFile + "'; sleep 30", .eachDocument = {}});
    const ScopedEnv soffice("FOLIDEX_SOFFICE", office.path());
    const std::string letter = dir.write("letter.doc", "a document");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fs::remove(pidFile);
        const int status = interrupted({"ebook", letter}, signal, std::chrono::milliseconds(500));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        ASSERT_TRUE(exists(pidFile)) << "the word processor never started";
        const pid_t pid = std::stoi(readAll(pidFile));
        bool ended = false;
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = ::kill(pid, 0) != 0 ||
                    readAll("/proc/" + std::to_string(pid) + "/stat").find(") Z") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(ended) << "the word processor runs on";
        EXPECT_TRUE(namesIn(temp).empty());
        EXPECT_FALSE(exists(dir.file("letter_doc.PDB")));
    }
}

// Two editors of different fields of one header at once: both edits are there at the end.
TEST(NothingLost, ConcurrentHeaderEditsAreBothKept) {
    TempDir dir;
    const std::string db = dir.write("notes.pdb", makeDatabase("Notes", "DATAdata", {"one", "two"}));
    constexpr int kEdits = 60;
    std::vector<pid_t> editors;
    for (const bool title : {true, false}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (int i = 1; i <= kEdits; ++i)
                failed += command(title ? std::vector<std::string>{"info", db, "--title", "Title " + std::to_string(i)}
                                        : std::vector<std::string>{"info", db, "--modnum", std::to_string(i)})
                              .status;
            ::_exit(failed);
        }
        editors.push_back(pid);
    }
    for (const pid_t pid : editors) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Outcome shown = command({"info", db});
    EXPECT_TRUE(contains(shown.out, "Title:             Title " + std::to_string(kEdits) + "\n")) << shown.out;
    EXPECT_TRUE(contains(shown.out, "Modification:      " + std::to_string(kEdits) + "\n")) << shown.out;
}
