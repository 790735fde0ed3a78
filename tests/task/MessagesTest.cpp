#include "task/Messages.h"

#include <gtest/gtest.h>

using namespace folidex;

TEST(MessagePart, FillsPlaceholdersAndSplitsAtTheFirstDollar) {
    struct Case {
        int entry;
        std::string value1;
        std::string message;
        std::string caption;
    };
    const Case cases[] = {
        {0, "3", "3 files (directorys) convert complete.\n Clear the list?", "Convert complete"},
        {1, "", "Delete selected file(s) from list,\nAre you sure?", "Delete"},
        {6, "a.pdb", "File \"a.pdb\" is not a Palm DOC file", "Error"},
        {6, "a$b.pdb", "File \"a$b.pdb\" is not a Palm DOC file", "Error"},
        {9, "", "Today", "Today"},
        {0, "x%1y", "x%1y files (directorys) convert complete.\n Clear the list?", "Convert complete"},
        {0, "%2%a", "%a files (directorys) convert complete.\n Clear the list?", "Convert complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(MessagePart(MessageList[c.entry], c.value1, "", "", false), c.message);
        EXPECT_EQ(MessagePart(MessageList[c.entry], c.value1, "", "", true), c.caption);
    }
    EXPECT_EQ(MessageList.size(), 14u);
}

TEST(ReplaceAll, NeverSearchesInsertedText) {
    EXPECT_EQ(ReplaceAll("aXbX", "X", "XX"), "aXXbXX");
    EXPECT_EQ(ReplaceAll("", "X", "Y"), "");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}
