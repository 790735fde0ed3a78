// What every folidex-cli run shares: --version, --help and the exit statuses scripts rely on.
#include "cli/Cli.h"

#include "core/Version.h"

#include <gtest/gtest.h>
#include <sstream>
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

} // namespace
} // namespace folidex::cli
