// Quick Convert names its database after the title the user typed: titles made to escape the target
// folder stay one file name inside it, and a title too long for a file name is an error naming it.
#include "core/Error.h"
#include "ebook/MakeEbooks.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace folidex;
using namespace folidex::test;

namespace fs = std::filesystem;

TEST(HostileEbook, QuickConvertTitlesStayInsideTheTargetFolder) {
    const std::string titles[] = {
        "../../escaped", "/etc/passwd", "..", ".", "..\\..\\win", "a/../../b", std::string("ctl\x01\x1b[2J\x7f"),
        "   ",           "////",
    };
    for (const std::string& title : titles) {
        SCOPED_TRACE(toHex(title));
        TempDir dir;
        const std::string out = dir.path() + "deep/out/";
        fs::create_directories(out);
        RecordingHost host;
        EbookRequest request;
        request.quick = QuickText{"The text typed into the editor.", title, {}};
        request.options.destination = {DestinationKind::IntoFolder, out};
        makeEbooks(request, host);
        ASSERT_EQ(host.written.size(), 1u);
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.is_regular_file()) {
                ++files;
                EXPECT_EQ(e.path().parent_path().string() + "/", out) << e.path();
            }
        EXPECT_EQ(files, 1u);
    }
}

TEST(HostileEbook, AQuickConvertTitleTooLongForAFileNameIsAnErrorNamingIt) {
    TempDir dir;
    RecordingHost host;
    EbookRequest request;
    request.quick = QuickText{"text", std::string(255, 't'), {}};
    request.options.destination = {DestinationKind::IntoFolder, dir.path()};
    const TaskReport report = makeEbooks(request, host);
    ASSERT_TRUE(report.stopped) << "a database with a 260-byte name was reported written";
    EXPECT_NE(report.failure()->message.find(std::string(255, 't')), std::string::npos) << report.failure()->message;
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
