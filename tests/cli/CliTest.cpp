// What every folidex-cli run shares: --version, --help and the exit statuses scripts rely on.
#include "cli/Cli.h"

#include "cli/CliTaskHost.h"
#include "core/Version.h"
#include "support/TestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace folidex::cli {
namespace {

TEST(Cli, VersionHelpAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out; // a part of standard output
        std::string err; // a part of standard error
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, std::string("folidex-cli ") + kVersion + "\n", ""},
        {{"--help"}, 0, "2 for a usage error", ""},
        {{"--help"}, 0, "unstore", ""}, // every command listed, though a line naming one sets up that one alone
        {{"--version", "ebook"}, 0, std::string("folidex-cli ") + kVersion + "\n", ""},
        {{"ebook", "--help"}, 0, "--breaks", ""},
        {{}, 2, "", "A subcommand is required"},
        {{"frobnicate"}, 2, "", "A subcommand is required"},
        {{"extract"}, 2, "", "PDB"},
        {{"info", "a.pdb", "--modnum"}, 2, "", "--modnum"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"folidex-cli"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::istringstream in;
        std::ostringstream out, err;
        CliStreams streams{in, out, err, false};
        EXPECT_EQ(runCli(args, streams), c.status) << args.back();
        EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
        if (c.status == 0) {
            EXPECT_EQ(err.str(), "");
        }
    }
}

// One path a line: a path with a control character in it is quoted as a shell reads it back, so that
// a line break in a name never reads as two paths.
TEST(Cli, PathsWithControlCharactersArePrintedQuoted) {
    const std::pair<std::string, std::string> cases[] = {
        {"/books/plain name.PDB", "/books/plain name.PDB"},
        {"/books/it's.PDB", "/books/it's.PDB"},
        {"/books/a\nb.PDB", "'/books/a'$'\\n''b.PDB'"},
        {"\t/it's\x01", "$'\\t''/it'\\''s'$'\\001'"},
    };
    for (const auto& [path, shown] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(shownPath(path), shown);
        if (shown == path)
            continue;
        // bash reads it back as the path.
        const test::TempDir scripts;
        const std::string script = scripts.write("show.sh", "printf %s " + shown + "\n");
        std::FILE* shell = ::popen(("bash " + script).c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string back;
        for (int c; (c = std::fgetc(shell)) != EOF;)
            back.push_back(static_cast<char>(c));
        ::pclose(shell);
        EXPECT_EQ(back, path);
    }

    test::TempDir dir;
    const std::string source = dir.write("two\nlines.txt", "text");
    std::istringstream in;
    std::ostringstream out, err;
    CliStreams streams{in, out, err, false};
    ASSERT_EQ(runCli({"folidex-cli", "ebook", source}, streams), 0) << err.str();
    EXPECT_EQ(out.str(), "'" + dir.path() + "two'$'\\n''lines_txt.PDB'\n");
}

// Standard output that takes nothing (a full disk): what a command prints is its answer, so a run whose
// output is lost fails, also when its work was done.
TEST(Cli, OutputThatCannotBeWrittenFailsTheRun) {
    struct Full : std::streambuf {
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    };
    test::TempDir dir;
    const std::string source = dir.write("story.txt", "A story.");
    const std::string book = dir.path() + "story_txt.PDB";
    const std::vector<std::string> cases[] = {
        {"--version"}, {"--help"}, {"ebook", source}, {"info", book}, {"dump", book},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        std::vector<std::string> line{"folidex-cli"};
        line.insert(line.end(), args.begin(), args.end());
        Full full;
        std::istringstream in;
        std::ostream out(&full);
        std::ostringstream err;
        CliStreams streams{in, out, err, false};
        EXPECT_EQ(runCli(line, streams), kExitFailed);
        EXPECT_NE(err.str().find("Cannot write to standard output"), std::string::npos) << err.str();
    }
    EXPECT_EQ(test::readAll(book).substr(60, 8), "TEXtREAd"); // the work itself was done
}

} // namespace
} // namespace folidex::cli
