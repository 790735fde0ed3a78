#include "info/HeaderInfo.h"

#include "books/DatabaseKind.h"
#include "core/Bytes.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "platform/InputFile.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace folidex;
using folidex::test::hexBytes;
using folidex::test::readAll;
using folidex::test::RecordingHost;
using folidex::test::TempDir;
using folidex::test::toHex;

namespace {

// A database whose every byte outside the edited fields is distinctive, so a stray write shows.
std::string sampleDatabase() {
    DatabaseHeader h;
    const char name[] = "  Hello\0junk"; // bytes after the NUL are not part of the title
    std::copy(name, name + sizeof name, h.name.begin());
    h.attributes = 0x8108;
    h.version = 0x1234;
    h.creationDate = 999993600 + 3600 * 5; // 2001-09-09 05:00
    h.modificationDate = 86400;
    h.backupDate = 0;
    h.modificationNumber = 0xFFFFFFFB; // -5
    h.appInfoOffset = 0x11223344;
    h.sortInfoOffset = 0x55667788;
    h.type = DatabaseHeader::code("TEXt");
    h.creator = DatabaseHeader::code("RE");
    h.uniqueIdSeed = 0x99AABBCC;
    h.nextRecordList = 0xDDEEFF00;
    h.recordCount = 2;
    return test::TestDatabase{h, {"abcd", "EFGH"}, 2, 0x40, 1}.bytes();
}

// Saves the edit the way the window and the command line do.
TaskReport save(const std::string& path, const HeaderEdit& edit) {
    SilentTaskHost host;
    return writeHeader({path, edit, test::windowSetup()}, host);
}

std::string failureOf(const TaskReport& report) {
    return report.failure() ? report.failure()->message : std::string();
}

} // namespace

TEST(HeaderInfo, ShowsTheHeaderFields) {
    TempDir dir;
    const std::string path = dir.write("a.pdb", sampleDatabase());
    const auto info = readHeader(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, "Hello");
    EXPECT_EQ(info->attributes, 0x8108);
    EXPECT_EQ(dayOfPalmDate(info->creationDate), (CalendarDate{2001, 9, 9}));
    EXPECT_EQ(dayOfPalmDate(info->modificationDate), (CalendarDate{1970, 1, 2}));
    EXPECT_EQ(dayOfPalmDate(info->backupDate), (CalendarDate{1970, 1, 1}));
    EXPECT_EQ(info->modificationNumber, -5);
    EXPECT_EQ(info->type, "TEXt");
    EXPECT_EQ(info->creator, "RE");
    EXPECT_EQ(info->recordCount, 2);
    EXPECT_EQ(info->notWhole, "");

    EXPECT_FALSE(readHeader(dir.file("missing.pdb")));
    // 100 bytes of anything: a header's length, but its record list does not fit the file.
    std::string noise(100, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 151 + 7);
    const auto random = readHeader(dir.write("random.pdb", noise));
    ASSERT_TRUE(random);
    EXPECT_EQ(random->notWhole.find("\"" + dir.file("random.pdb") + "\" is not a Palm database: its record list"), 0u)
        << random->notWhole;
    EXPECT_THROW(readHeader(dir.write("short.pdb", std::string(77, 'x'))), FormatError);

    // A name field of 32 bytes without a NUL is shown whole.
    std::string full = sampleDatabase();
    full.replace(0, 32, std::string(32, 'T'));
    EXPECT_EQ(readHeader(dir.write("full.pdb", full))->title, std::string(32, 'T'));
}

TEST(HeaderInfo, SavingChangesExactlyTheFieldsItWrites) {
    TempDir dir;
    const std::string before = sampleDatabase();
    const std::string path = dir.write("a.pdb", before);

    // Everything the page saves, each field its shown value: only the page's own rules change bytes.
    HeaderEdit same;
    same.title = "Hello";
    same.attributes = 0x8108;
    same.creationDate = CalendarDate{2001, 9, 9};
    same.modificationDate = CalendarDate{1970, 1, 2};
    same.backupDate = CalendarDate{1970, 1, 1};
    same.modificationNumber = "-5";
    same.type = "TEXt";
    same.creator = "RE";
    const TaskReport saved = save(path, same);
    ASSERT_EQ(failureOf(saved), "");
    ASSERT_TRUE(saved.closing);
    EXPECT_EQ(saved.closing->id, MsgHeaderSaved);
    EXPECT_EQ(saved.closing->kind, PromptKind::Information);

    std::string expected = before;
    expected.replace(0, 32, std::string("Hello") + std::string(27, '\0')); // "  Hello" saved as the word alone
    expected.replace(36, 4, hexBytes("3B 9A B1 00"));                      // the time of day is lost
    EXPECT_EQ(toHex(readAll(path)), toHex(expected));

    // A title of 10 characters, new dates and codes; the rest stays byte for byte.
    HeaderEdit edit;
    edit.title = " Ten chars!\t";
    edit.attributes = 0x0009;
    edit.backupDate = CalendarDate{2038, 1, 19};
    edit.modificationNumber = "123456789";
    edit.type = "Fi";
    edit.creator = "Zerk";
    ASSERT_EQ(failureOf(save(path, edit)), "");
    expected.replace(0, 32, std::string("Ten chars!") + std::string(22, '\0'));
    expected.replace(32, 2, hexBytes("00 09"));
    expected.replace(44, 4, hexBytes("7F FF D2 80")); // 2038-01-19 00:00
    expected.replace(48, 4, hexBytes("07 5B CD 15"));
    expected.replace(60, 8, std::string("Fi\0\0Zerk", 8));
    EXPECT_EQ(toHex(readAll(path)), toHex(expected));
}

TEST(HeaderInfo, AWrongFieldWritesNothing) {
    TempDir dir;
    const std::string before = sampleDatabase();
    const std::string path = dir.write("a.pdb", before);

    struct Case {
        const char* what;
        HeaderEdit edit;
        const char* message;
    };
    auto withTitle = [](HeaderEdit e) {
        e.title = "Changed";
        e.attributes = 1;
        e.creationDate = CalendarDate{2000, 1, 1};
        return e;
    };
    HeaderEdit empty, letters, big, late, early, before1970, noDay, longType;
    empty.modificationNumber = "";
    letters.modificationNumber = "12a";
    big.modificationNumber = "2147483648";
    late.modificationDate = CalendarDate{2040, 2, 7};
    early.backupDate = CalendarDate{1901, 12, 13};
    before1970.modificationDate = CalendarDate{1969, 12, 31};
    noDay.modificationDate = CalendarDate{2001, 2, 29};
    longType.type = "TEXTS";
    const Case cases[] = {
        {"empty number", withTitle(empty), "modification number is empty"},
        {"letters", withTitle(letters), "not a whole number"},
        {"too big", withTitle(big), "outside -2147483648 to 2147483647"},
        {"after 2040", withTitle(late), "1970-01-01 to 2040-02-06"},
        {"before 1901", withTitle(early), "1970-01-01 to 2040-02-06"},
        {"before 1970", withTitle(before1970), "1970-01-01 to 2040-02-06"},
        {"no such day", withTitle(noDay), "no calendar day"},
        {"long type", withTitle(longType), "longer than four characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TaskReport report = save(path, c.edit);
        const std::string failure = failureOf(report);
        EXPECT_NE(failure.find(c.message), std::string::npos) << failure;
        EXPECT_NE(failure.find(path), std::string::npos) << failure;
        EXPECT_FALSE(report.closing);
        EXPECT_EQ(readAll(path), before);
    }

    const TaskReport gone = save(dir.file("gone.pdb"), withTitle({}));
    ASSERT_EQ(gone.entries.size(), 1u);
    EXPECT_EQ(gone.entries[0].reason, SkipReason::Missing);
    EXPECT_FALSE(gone.closing);
    const std::string shortFile = dir.write("short.pdb", std::string(40, 'x'));
    EXPECT_NE(failureOf(save(shortFile, withTitle({}))).find("is not a Palm database: it is too short (40 bytes"),
              std::string::npos);
    EXPECT_EQ(readAll(shortFile), std::string(40, 'x'));
    ::chmod(path.c_str(), 0444);
    if (::access(path.c_str(), W_OK) != 0) { // not when the tests run as root
        EXPECT_NE(failureOf(save(path, withTitle({}))), "");
        EXPECT_EQ(readAll(path), before);
    }
}

TEST(HeaderInfo, DaysAndPalmDates) {
    EXPECT_EQ(palmDateOfDay({2001, 9, 9}), 999993600);
    EXPECT_EQ(palmDateOfDay({1901, 12, 14}), -2147472000);
    EXPECT_EQ(palmDateOfDay({1901, 12, 13}), std::nullopt);
    EXPECT_EQ(palmDateOfDay({2038, 1, 20}), std::nullopt);
    EXPECT_EQ(palmDateOfDay({2000, 13, 1}), std::nullopt);
    // A stored value with its top bit set counts from 1904, as Palm OS and txt2pdbdoc write it.
    EXPECT_EQ(dayOfPalmDate(static_cast<std::int32_t>(0xE74737F2u)), (CalendarDate{2026, 12, 15}));
    EXPECT_EQ(dayOfPalmDate(-1), (CalendarDate{2040, 2, 6}));
    EXPECT_EQ(dayOfPalmDate(0x7FFFFFFF), (CalendarDate{2038, 1, 19}));
}

TEST(HeaderInfo, ADateIsSavedInTheEpochTheFileUses) {
    TempDir dir;
    struct Case {
        const char* what;
        std::int32_t created; // as the file holds it
        CalendarDate saved;
        const char* bytes; // the creation date field after the save
    };
    const Case cases[] = {
        {"1970 file", 999993600, {2001, 9, 9}, "3B 9A B1 00"},
        {"1904 file", static_cast<std::int32_t>(0xE74737F2u), {2026, 12, 15}, "E7 46 33 80"},
        {"1904 file, a day only 1970 can say", static_cast<std::int32_t>(0xE74737F2u), {1970, 1, 2}, "00 01 51 80"},
        {"1970 file, a day after 2038", 0, {2039, 1, 1}, "FD EE FB 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = sampleDatabase();
        putBE(bytes, 36, c.created, 4);
        const std::string path = dir.write("e.pdb", bytes);
        HeaderEdit edit;
        edit.creationDate = c.saved;
        ASSERT_EQ(failureOf(save(path, edit)), "");
        EXPECT_EQ(toHex(readAll(path).substr(36, 4)), toHex(hexBytes(c.bytes)));
        EXPECT_EQ(dayOfPalmDate(readHeader(path)->creationDate), c.saved);
    }
}

TEST(HeaderInfo, DatabaseKindOfAFileByTypeAndCreator) {
    TempDir dir;
    const auto database = [&](std::string_view name, std::string_view type, std::string_view creator) {
        DatabaseHeader h;
        h.type = DatabaseHeader::code(type);
        h.creator = DatabaseHeader::code(creator);
        Bytes out;
        appendHeader(out, h);
        return dir.write(name, out);
    };
    EXPECT_EQ(databaseKindOfFile(database("book.pdb", "TEXt", "REAd")), DatabaseKind::DocBook);
    EXPECT_EQ(databaseKindOfFile(database("kept.pdb", "File", "Zerk")), DatabaseKind::StoredFile);
    EXPECT_EQ(databaseKindOfFile(database("other.prc", "TEXt", "Zerk")), DatabaseKind::Other);
    EXPECT_EQ(databaseKindOfFile(dir.write("short.pdb", std::string(70, 'x'))), DatabaseKind::NotDatabase);
    EXPECT_EQ(databaseKindOfFile(dir.file("missing.pdb")), DatabaseKind::NotDatabase);
    EXPECT_EQ(databaseKindOfFile(dir.path()), DatabaseKind::NotDatabase);
}

TEST(HeaderInfo, KindsNamedByTheOneTable) {
    struct Case {
        std::string_view type, creator;
        std::string name;
        BookFormat format;
        OpenTask task;
    };
    const Case cases[] = {
        {"TEXt", "REAd", "a DOC book", BookFormat::Doc, OpenTask::Retrieval},
        {"TEXt", "TlDc", "a TealDoc book", BookFormat::Doc, OpenTask::Retrieval},
        {"zTXT", "GPlm", "a zTXT book", BookFormat::Ztxt, OpenTask::Retrieval},
        {"PNRd", "PPrs", "an eReader book", BookFormat::Ereader, OpenTask::Retrieval},
        {"Data", "Plkr", "a Plucker book", BookFormat::Plucker, OpenTask::Retrieval},
        {"ToGo", "ToGo", "an iSilo book", BookFormat::None, OpenTask::Header},
        {"SDoc", "SilX", "an iSilo book", BookFormat::None, OpenTask::Header},
        {"BOOK", "MOBI", "a MOBI book", BookFormat::Mobi, OpenTask::Retrieval},
        {"File", "Zerk", "a stored file", BookFormat::None, OpenTask::FileRetrieval},
        {"appl", "memo", "a Palm application", BookFormat::None, OpenTask::Header}, // the type before the creator
        {"DATA", "memo", "a memo database", BookFormat::None, OpenTask::Header},
        {"DATA", "addr", "an address book database", BookFormat::None, OpenTask::Header},
        {"DATA", "PTod", "a to-do database", BookFormat::None, OpenTask::Header},
        {"LnDb", "lnch", "a launcher database", BookFormat::None, OpenTask::Header},
        {"sprf", "psys", "a Palm OS system database", BookFormat::None, OpenTask::Header},
        {"TEXt", "rEAd", "a Palm database of type \"TEXt\", creator \"rEAd\"", BookFormat::None, OpenTask::Header},
        {std::string_view("a\"\0\x01", 4), "x\\yz",
         "a Palm database of type \"a\\x22\\x00\\x01\", creator \"x\\x5Cyz\"", BookFormat::None, OpenTask::Header},
    };
    TempDir dir;
    for (const Case& c : cases) {
        DatabaseHeader h;
        h.type = DatabaseHeader::code(c.type);
        h.creator = DatabaseHeader::code(c.creator);
        Bytes head;
        appendHeader(head, h);
        EXPECT_EQ(databaseKindName(head), c.name);
        EXPECT_EQ(bookFormat(head), c.format) << c.name;
        EXPECT_EQ(openTask(head), c.task) << c.name;
        const std::string path = dir.write("db.pdb", head);
        EXPECT_EQ(openTaskOfFile(path), c.task) << c.name;
        const std::string label = readHeader(path)->kind;
        EXPECT_EQ(label, knownDatabaseKind(c.type, c.creator) ? c.name.substr(c.name.find(' ') + 1) : "unknown");
    }
    EXPECT_EQ(databaseKindName("TEXtREAd"), "not a Palm database");
    EXPECT_EQ(openTaskOfFile(dir.file("missing.pdb")), OpenTask::Header);
    EXPECT_EQ(openTaskOfFile(dir.path()), OpenTask::Header);
}

// What in record 0 makes a book an encrypted one, and what does not.
TEST(HeaderInfo, EncryptedBooksToldByTheirRecordZero) {
    const std::string mobi = test::mobiRecord0(2);
    const struct {
        const char* typeCreator;
        std::string record0;
        std::string_view kind;
    } cases[] = {
        {"TEXtREAd", mobi, "an encrypted MobiPocket book"},
        {"TEXtREAd", test::mobiRecord0(0), ""},
        {"TEXtREAd", mobi.substr(0, 16), ""}, // no MOBI header: a reading position, not a scheme
        {"TEXtREAd", mobi.substr(0, 19), ""},
        {"TEXtTlDc", mobi, ""},
        {"BOOKMOBI", test::mobiRecord0(1), "an encrypted MobiPocket book"},
        {"BOOKMOBI", mobi.substr(0, 14), "an encrypted MobiPocket book"},
        {"BOOKMOBI", mobi.substr(0, 13), ""},
        {"BOOKMOBI", test::mobiRecord0(0), ""},
        {"PNRdPPrs", std::string("\x01\x04", 2) + std::string(14, '\0'), "an encrypted eReader book"},
        {"PNRdPPrs", std::string("\x01\x10", 2) + std::string(14, '\0'), "an encrypted eReader book"},
        {"PNRdPPrs", std::string("\x00\x0A", 2), ""},
        {"PNRdPPrs", "record", ""},
        {"PNRdPPrs", std::string("\x01", 1), ""},
        {"PNRdPPrs", std::string("\x01\x04", 2) + "junk", ""}, // no header: says nothing of DRM
        {"DataPlkr", mobi, ""},
    };
    for (const auto& c : cases) {
        const Bytes db = test::makeDatabase("Book", c.typeCreator, {c.record0, "text"});
        EXPECT_EQ(encryptedBookKind(db, c.record0), c.kind) << c.typeCreator << " " << test::toHex(c.record0);
        test::TempDir dir;
        const std::string path = dir.write("book.pdb", db);
        EXPECT_EQ(encryptedBookKindOfFile(InputFile(path)), c.kind) << c.typeCreator;
        EXPECT_EQ(readHeader(path)->kind.find("encrypted") == 0, !c.kind.empty()) << readHeader(path)->kind;
    }
    // Record 0 alone, at the file's end, or pointing past it.
    test::TempDir dir;
    EXPECT_EQ(encryptedBookKindOfFile(InputFile(dir.write("one.pdb", test::makeDatabase("B", "TEXtREAd", {mobi})))),
              "an encrypted MobiPocket book");
    Bytes past = test::makeDatabase("B", "TEXtREAd", {mobi});
    past.resize(past.size() - mobi.size());
    EXPECT_EQ(encryptedBookKindOfFile(InputFile(dir.write("past.pdb", past))), "");
}
