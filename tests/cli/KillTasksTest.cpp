// SIGKILL at the named points of each command's work (every step that changes what is on disk) while
// it writes over an existing file (or queues a new one): every kill leaves the old file whole or the
// new one whole, and nothing behind, beside the output, in the temporary folder (an archive being
// made, a word processor's working files, a staging folder) or beside the settings file, that the
// next run does not sweep. The same kills on every machine, however busy. FOLIDEX_KILLS sets the
// most kills per command (default 34; a command that passes fewer points is killed at each).
#include "cli/Cli.h"
#include "core/DocLayout.h"
#include "platform/Leftovers.h"
#include "support/KillHarness.h"
#include "support/StandInWordProcessor.h"
#include "support/TestSupport.h"
#include "transfer/MergeDatabases.h"
#include "transfer/StoreFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <sys/stat.h>

using namespace folidex;
using namespace folidex::test;

namespace {

namespace fs = std::filesystem;

int command(std::vector<std::string> args) {
    std::istringstream in;
    std::ostringstream out, err;
    cli::CliStreams streams{in, out, err, false};
    args.insert(args.begin(), "folidex-cli");
    return cli::runCli(args, streams);
}

int killsPerCommand() {
    const char* n = std::getenv("FOLIDEX_KILLS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 34;
}

// Several megabytes of text that compresses as prose does.
std::string prose(std::size_t size, unsigned seed) {
    static const char* words[] = {"the ", "road ",  "long ", "and ",  "winding ", "river ",
                                  "of ",  "time, ", "Palm ", "book ", "reader ",  "night.\r\n"};
    std::string text;
    unsigned x = seed;
    while (text.size() < size) {
        x = x * 1103515245u + 12345u;
        text += words[(x >> 16) % 12];
    }
    return text;
}

struct Command {
    const char* what;
    std::vector<std::string> args;
    std::string target;
    std::optional<std::string> oldBytes; // nullopt: the target is new (a book queued for a user)
};

} // namespace

TEST(KillTasks, EveryCommandLeavesTheOldOrTheNewFileWhole) {
    TempDir dir;
    const std::string out = dir.path() + "out";
    fs::create_directories(out);
    // A Palm Desktop with one user, Bob, whose install queue the books go to; the temporary folder
    // in the test's own, so that what a kill leaves there can be counted.
    const PalmDesktopFixture palm(dir);
    // A word processor that takes a moment over each document, as a real one does.
    const StandInWordProcessor office(
        dir, {.atStart = {}, .eachDocument = R"(sleep 0.05; printf 'text of %s' "$name" > "$o")"});
    const ScopedEnv soffice("FOLIDEX_SOFFICE", office.path());
    const std::string letter = dir.write("src/letter.doc", "a document");
    const std::string text = prose(3 << 20, 1);
    const std::string source = dir.write("src/big.txt", text);
    const std::string book = dir.write("src/book.pdb", BuildDocDatabase(text, "Big", {}));
    const std::string data = randomBytes(12 << 20, 2);
    const std::string bin = dir.write("src/data.bin", data);
    const std::string stored = dir.write("src/stored.pdb", buildStorageDatabase(data, "data.bin", 0));
    const std::string db = dir.write("src/db.pdb", makeDatabase("Records", "DATAdata", {data.substr(0, 6 << 20)}));
    const std::string oldBook = BuildDocDatabase("an old book", "Old", {});
    const Command commands[] = {
        {"ebook", {"ebook", source}, dir.file("src/big_txt.PDB"), oldBook},
        {"extract", {"extract", "--force", "--out-dir", out, book}, out + "/book.pdb.txt", "old text"},
        {"store", {"store", "--each", bin}, dir.file("src/data_bin.PDB"), buildStorageDatabase("old", "data.bin", 0)},
        {"unstore", {"unstore", "--force", "--out-dir", out, stored}, out + "/data.bin", "old data"},
        {"merge",
         {"merge", "--out-dir", out, book, stored, db},
         out + "/Package.pdb",
         mergeDatabaseBytes({readAll(db)}, {db}, MergeOptions{}, 0)},
        {"header save", {"info", db, "--title", "A new title", "--modnum", "7"}, db, readAll(db)},
        {"store archive",
         {"store", "--out-dir", out, bin},
         out + "/Archive.zip.pdb",
         buildStorageDatabase("old", "Archive.zip", 0)},
        {"Word import", {"ebook", letter}, dir.file("src/letter_doc.PDB"), oldBook},
        {"install", {"ebook", "--install", "Bob", source}, palm.install + "big_txt.PDB", std::nullopt},
    };
    int total = 0;
    for (const Command& c : commands) {
        SCOPED_TRACE(c.what);
        // The new file, as the command writes it when nothing stops it.
        if (c.oldBytes)
            writeAll(c.target, *c.oldBytes);
        else
            fs::remove(c.target);
        ASSERT_EQ(command(c.args), 0);
        KillTestCase k;
        k.target = c.target;
        k.oldBytes = c.oldBytes;
        k.newBytes = readAll(c.target);
        ASSERT_NE(k.newBytes, c.oldBytes);
        k.write = [&] { command(c.args); };
        k.kills = killsPerCommand();
        // A kill in the instant between naming the finished file and renaming it over the old one
        // leaves that name behind, and one in the middle a private folder in the temporary folder;
        // the next run into the folder removes them.
        k.sweep = [](const std::string& folder) { return sweepLeftovers(folder); };
        k.otherFolders = {palm.temp, dir.path()};
        const KillTestResult r = runKillTest(k);
        std::cout << c.what << ": " << r.summary() << '\n';
        EXPECT_TRUE(r.failures.empty()) << r.summary();
        EXPECT_EQ(r.runs, std::min(r.points, k.kills));
        total += r.runs;
        if (c.oldBytes)
            writeAll(c.target, *c.oldBytes); // the header save's target is the next command's input
    }
    std::cout << "kills in all: " << total << '\n';
}
