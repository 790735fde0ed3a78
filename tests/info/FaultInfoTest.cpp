// The header reader and writer on a database cut at every length of its header and record list: a
// file too short for a header is an error naming the file, and a save into it writes nothing.
#include <gtest/gtest.h>

#include "core/DocLayout.h"
#include "core/Error.h"
#include "info/HeaderInfo.h"
#include "support/TestSupport.h"

using namespace folidex;
using namespace folidex::test;

TEST(FaultInfo, HeaderCutAtEveryLength) {
    TempDir dir;
    const std::string whole = BuildDocDatabase(std::string(9000, 'x'), "Cut", DocBookOptions{});
    for (std::size_t length = 0; length <= 78 + 8 * 4; ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string cut = dir.write("cut.pdb", whole.substr(0, length));
        RecordingHost host;
        HeaderEdit edit;
        edit.title = "New";
        try {
            const auto info = GetPDBInfo(cut);
            ASSERT_GE(length, 78u);
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->title, "Cut");
            EXPECT_TRUE(SavePDBInfo(cut, edit, host));
            EXPECT_EQ(readAll(cut).size(), length);
        } catch (const Error& e) {
            EXPECT_LT(length, 78u);
            EXPECT_NE(std::string(e.what()).find(cut), std::string::npos) << e.what();
            EXPECT_THROW(SavePDBInfo(cut, edit, host), Error);
            EXPECT_EQ(readAll(cut), whole.substr(0, length));
        }
    }
}
