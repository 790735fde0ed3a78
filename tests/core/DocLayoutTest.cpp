#include "core/DocLayout.h"

#include "core/DocCodec.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace folidex;

namespace {

Bytes plainBook(std::string_view text) {
    return BuildDocDatabase(text, "Title", {false, true, 0});
}

} // namespace

TEST(DocLayout, RecordOffsetsOfPlainTexts) {
    struct Case {
        std::size_t length;
        std::vector<std::uint32_t> offsets;
        std::size_t fileLength;
    };
    const Case cases[] = {
        {0, {112, 128}, 128},
        {4096, {120, 136, 4232}, 4232},
        {5000, {120, 136, 4232}, 5136},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes db = plainBook(std::string(c.length, 'x'));
        const PalmDatabaseView view(db);
        ASSERT_EQ(view.recordCount(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(view.entry(i).offset, c.offsets[i]);
            EXPECT_EQ(view.entry(i).attributes, 0x28);
            EXPECT_EQ(view.entry(i).uniqueId, 0x6F8000 + i);
        }
        EXPECT_EQ(db.size(), c.fileLength);
    }
}

TEST(DocLayout, HeaderValues) {
    const Bytes db = BuildDocDatabase("hello", "My Book", {true, true, 123456});
    const PalmDatabaseView view(db);
    const DatabaseHeader& h = view.header();
    EXPECT_EQ(h.title(), "My Book");
    EXPECT_EQ(h.attributes, 0x0008);
    EXPECT_EQ(h.creationDate, 123456);
    EXPECT_EQ(h.modificationDate, 123456);
    EXPECT_EQ(h.backupDate, 0);
    EXPECT_EQ(h.typeText() + h.creatorText(), "TEXtREAd");
    EXPECT_EQ(h.recordCount, 2);
    EXPECT_EQ(db.substr(94, 18), kDocFiller);
    const auto doc = parseDocHeader(view.record(0));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->compression, 2);
    EXPECT_EQ(doc->textLength, 5u);
    EXPECT_EQ(doc->recordCount, 1);
    EXPECT_EQ(doc->recordSize, 4096);
    EXPECT_EQ(BuildDocDatabase("", "t", {false, false, 0}).substr(32, 2), std::string(2, '\0'));
}

TEST(DocLayout, CompressedRecordsFollowEachOtherAndDecode) {
    const std::string text = test::randomBytes(3000, 1) + std::string(6000, 'a') + "tail";
    const Bytes db = BuildDocDatabase(text, "t", {true, false, 0});
    const PalmDatabaseView view(db);
    ASSERT_EQ(view.recordCount(), 4u);
    EXPECT_EQ(view.entry(1).offset, 120u + 8 * 3);
    for (std::size_t k = 2; k < 4; ++k)
        EXPECT_EQ(view.entry(k).offset,
                  view.entry(k - 1).offset +
                      EncodeDocRecord(std::string_view(text).substr(4096 * (k - 2), 4096)).size());
    EXPECT_EQ(DecodeDocText(db), text);
}

TEST(DocLayout, TitleFieldHoldsThirtyTwoBytes) {
    DatabaseHeader h;
    h.setTitle(std::string(31, 'a'));
    EXPECT_EQ(h.name[31], '\0');
    h.setTitle(std::string(32, 'b'));
    EXPECT_EQ(h.title(), std::string(32, 'b'));
}

TEST(PalmDatabaseView, FillerIsIgnoredAndShortFilesAreSafe) {
    Bytes db;
    DatabaseHeader h;
    h.recordCount = 2;
    appendHeader(db, h);
    appendRecordEntry(db, {94, 0, 0});
    appendRecordEntry(db, {96, 0, 0});
    db += "AB"
          "CDEF";
    const PalmDatabaseView view(db);
    EXPECT_EQ(view.record(0), "AB");
    EXPECT_EQ(view.record(1), "CDEF");

    // Cut at every length: never a crash, a clear FormatError under 78 bytes.
    for (std::size_t len = 0; len < db.size(); ++len) {
        const std::string_view cut(db.data(), len);
        if (len < 78) {
            EXPECT_THROW(PalmDatabaseView{cut}, FormatError);
            continue;
        }
        const PalmDatabaseView v(cut);
        for (std::size_t i = 0; i < v.recordCount(); ++i)
            EXPECT_LE(v.record(i).size(), len);
    }
}
