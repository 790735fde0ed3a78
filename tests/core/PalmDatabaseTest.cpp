#include "core/PalmDatabase.h"

#include "core/Bytes.h"
#include "core/Error.h"
#include "support/TestSupport.h"

#include <algorithm>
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

namespace {

// db with record entry i's offset set to offset.
Bytes withOffset(Bytes db, std::size_t i, std::uint32_t offset) {
    putBE(db, kRecordListOffset + RecordEntry::Size * i, offset, 4);
    return db;
}

Bytes withCount(Bytes db, std::uint16_t count) {
    putBE(db, HeaderField::RecordCount, count, 2);
    return db;
}

} // namespace

// Each fault of its own: a whole database has none, and every other file is told what keeps it from
// being one, before any reader takes its records.
TEST(DatabaseFault, NamesWhatKeepsAFileFromBeingAWholeDatabase) {
    // Records at 94 (16 bytes, a DocHeader's) and 110 (4 bytes); the file has 114.
    const Bytes whole = test::makeDatabase("T", "TEXtREAd", {test::docRecord0(1), "text"});
    ASSERT_EQ(whole.size(), 114u);
    Bytes resources = whole; // the same bytes as a resource database: 10-byte entries, offset at 6
    putBE(resources, HeaderField::Attributes, AttrResourceDatabase, 2);
    putBE(resources, HeaderField::RecordCount, 1, 2);
    putBE(resources, kRecordListOffset + 6, 88, 4);
    struct Case {
        const char* what;
        Bytes db;
        std::size_t bookHeader;
        bool database;
        std::string fault; // empty: whole
    };
    const Case cases[] = {
        {"whole", whole, 0, true, ""},
        {"whole book", whole, DocHeader::Size, true, ""},
        {"an empty last record at the end", withOffset(whole, 1, 114), DocHeader::Size, true, ""},
        {"a resource database", resources, 0, true, ""},
        {"too short", whole.substr(0, 77), 0, false, "it is too short (77 bytes; a database header takes 78)"},
        {"header only, no list", whole.substr(0, 78), 0, false,
         "its record list runs past the end of the file (2 records need 94 bytes; the file has 78)"},
        {"a count the file cannot list", withCount(whole, 200), 0, false,
         "its record list runs past the end of the file (200 records need 1678 bytes; the file has 114)"},
        {"a record past the end", withOffset(whole, 1, 9000), 0, true,
         "record 1 lies outside the file (it starts at 9000; the file has 114 bytes)"},
        {"a record inside the list", withOffset(whole, 0, 80), 0, true,
         "record 0 starts inside the header or the record list (at 80)"},
        {"records out of order", withOffset(whole, 0, 112), 0, true,
         "record 1 starts before the record listed ahead of it (at 110, that one at 112)"},
        {"no records: a database", withCount(whole, 0), 0, true, ""},
        {"no records: no book", withCount(whole, 0), DocHeader::Size, true,
         "record 0 is missing (the database holds no records)"},
        {"record 0 cut short", withOffset(whole, 1, 104), DocHeader::Size, true,
         "record 0 is cut short (10 bytes; the book needs 16 there)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DatabaseFault fault = databaseFault(c.db, c.db.size(), c.bookHeader);
        EXPECT_EQ(fault.what, c.fault);
        EXPECT_EQ(fault.database, c.database);
        EXPECT_EQ(static_cast<bool>(fault), !c.fault.empty());
        // What is looked at is the header and the list, never more.
        EXPECT_LE(databaseHeadSize(c.db), std::max<std::size_t>(c.db.size(), 1678));
    }
    EXPECT_EQ(databaseFault(whole.substr(0, 77), 77).about("x.pdb"),
              "\"x.pdb\" is not a Palm database: it is too short (77 bytes; a database header takes 78)");
    EXPECT_EQ(databaseFault(withOffset(whole, 1, 9000), 114).about("x.pdb"),
              "\"x.pdb\" is not a whole Palm database: record 1 lies outside the file (it starts at 9000; the file "
              "has 114 bytes)");
    // Only the head is given: the file's real size decides.
    EXPECT_EQ(databaseFault(whole.substr(0, databaseHeadSize(whole)), 100).what,
              "record 1 lies outside the file (it starts at 110; the file has 100 bytes)");
}
