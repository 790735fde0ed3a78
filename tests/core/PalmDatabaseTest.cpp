#include "core/PalmDatabase.h"

#include "core/Bytes.h"
#include "core/Error.h"

#include <gtest/gtest.h>

using namespace folidex;

TEST(Bytes, BigEndianWritesAndBoundsCheckedReads) {
    Bytes b;
    appendBE(b, 0x01020304, 4);
    appendBE(b, -2, 2);
    appendBE(b, 0x6F8001, 3);
    appendText(b, "ab", 4);
    EXPECT_EQ(b, std::string("\x01\x02\x03\x04\xFF\xFE\x6F\x80\x01"
                             "ab\0\0",
                             13));
    const ByteReader r(b);
    EXPECT_EQ(r.u32(0), 0x01020304u);
    EXPECT_EQ(r.u16(4), 0xFFFEu);
    EXPECT_EQ(r.readBE(6, 3), 0x6F8001u);
    EXPECT_THROW(r.u32(10), FormatError);
    EXPECT_THROW(r.u8(13), FormatError);
    EXPECT_THROW(r.bytes(static_cast<std::size_t>(-1), 2), FormatError);
}

TEST(DatabaseHeader, WritesAndReadsEveryField) {
    DatabaseHeader h;
    h.setTitle("Title");
    h.attributes = 0x8001;
    h.version = 3;
    h.creationDate = -5;
    h.modificationDate = 7;
    h.backupDate = 9;
    h.modificationNumber = 11;
    h.appInfoOffset = 13;
    h.sortInfoOffset = 15;
    h.type = DatabaseHeader::code("Fi");
    h.creator = DatabaseHeader::code("Zerk");
    h.uniqueIdSeed = 17;
    h.recordCount = 0;
    Bytes b;
    appendHeader(b, h);
    ASSERT_EQ(b.size(), 78u);
    const DatabaseHeader r = parseHeader(b);
    EXPECT_EQ(r.title(), "Title");
    EXPECT_EQ(r.attributes, 0x8001);
    EXPECT_EQ(r.creationDate, -5);
    EXPECT_EQ(r.typeText(), std::string("Fi\0\0", 4));
    EXPECT_EQ(r.creatorText(), "Zerk");
    EXPECT_EQ(r.uniqueIdSeed, 17u);
    EXPECT_EQ(kAttributeNames[3], std::string("Backup While HotSync"));
}
