#pragma once
// The Palm database container: the 78-byte header, the 8-byte record entries, record extents,
// and record 0 of a DOC e-book. All integers big-endian.
#include "core/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// Attribute bits of the database header.
enum DatabaseAttribute : std::uint16_t {
    AttrResourceDatabase = 0x0001,
    AttrReadOnly = 0x0002,
    AttrDirtyAppInfo = 0x0004,
    AttrBackup = 0x0008,
    AttrOkToInstallNewer = 0x0010,
    AttrResetAfterInstall = 0x0020,
    AttrCopyPrevention = 0x0040,
    AttrStream = 0x0080,
    AttrOpen = 0x8000,
};

// The names of the 16 attribute bits, bit 0 first.
extern const std::array<const char*, 16> kAttributeNames;

// Where the fields lie in the 78-byte header.
namespace HeaderField {
constexpr std::size_t Name = 0; // 32 bytes
constexpr std::size_t Attributes = 32;
constexpr std::size_t Version = 34;
constexpr std::size_t CreationDate = 36;
constexpr std::size_t ModificationDate = 40;
constexpr std::size_t BackupDate = 44;
constexpr std::size_t ModificationNumber = 48;
constexpr std::size_t AppInfoOffset = 52;
constexpr std::size_t SortInfoOffset = 56;
constexpr std::size_t Type = 60;
constexpr std::size_t Creator = 64;
constexpr std::size_t UniqueIdSeed = 68;
constexpr std::size_t NextRecordList = 72;
constexpr std::size_t RecordCount = 76;
} // namespace HeaderField

// Type and creator of the databases the tasks make and read.
constexpr std::string_view kDocType = "TEXt"; // a DOC e-book
constexpr std::string_view kDocCreator = "REAd";
constexpr std::string_view kStorageType = "File"; // a stored file
constexpr std::string_view kStorageCreator = "Zerk";

enum class DatabaseKind {
    DocBook,     // type "TEXt", creator "REAd"
    StoredFile,  // type "File", creator "Zerk"
    Other,       // any other type and creator
    NotDatabase, // too short to hold a type and creator
};

// The kind of a database by the type and creator in its first bytes (68 of them are enough).
DatabaseKind databaseKind(std::string_view head);

// How many of a file's first bytes plausibleDatabase looks at: the header and one record entry of
// either kind (8 bytes for records, 10 for resources).
constexpr std::size_t kPlausibleHeadSize = 78 + 10;

// True when head, the first bytes of a file of fileSize bytes (kPlausibleHeadSize of them, or all of
// a shorter file), can be the start of a Palm database: the header and its record list fit in the
// file, and the first record or resource starts after the list and no later than the file's end.
// What a text or any other file almost never is; a damaged database can still be one.
bool plausibleDatabase(std::string_view head, std::uint64_t fileSize);

// What keeps a file from being a whole Palm database, told by its header and record list: the one
// check of every reader before it takes a database's records.
struct DatabaseFault {
    // False when the header or its record list does not fit the file: no database at all. True for a
    // database whose records are damaged, and for one without a fault.
    bool database = true;
    // What is wrong, a clause after a colon ("record 2 lies outside the file (it starts at 9000; the
    // file has 4232 bytes)"); empty when nothing is.
    std::string what;

    explicit operator bool() const { return !what.empty(); }
    // The fault naming the file: "\"x.pdb\" is not a Palm database: it is too short (...)", or "is
    // not a whole Palm database: ..." for a database whose records are at fault.
    std::string about(std::string_view path) const;
};

// The fault of a database of fileSize bytes whose first bytes are head: at least
// databaseHeadSize(head) of them (all of a shorter file). A whole database holds its header and its
// record list; every record (or resource) starts after the list, not before the one listed ahead of
// it, and no later than the file's end (a record there is empty). With bookHeader, record 0 must be
// there too and hold at least that many bytes: what a book's reader takes from it.
DatabaseFault databaseFault(std::string_view head, std::uint64_t fileSize, std::size_t bookHeader = 0);

// The fault of a storage database (type "File", creator "Zerk"), whose file starts at record 0:
// databaseFault's, or record 0 missing. Record 0 may be empty (an empty file is stored so).
DatabaseFault storedFileFault(std::string_view head, std::uint64_t fileSize);

// How many first bytes of a file databaseFault needs: the header and the whole record list its
// record count gives (the header's size alone when head holds less than a header).
std::size_t databaseHeadSize(std::string_view head);

struct DatabaseHeader {
    static constexpr std::size_t Size = 78;

    std::array<char, 32> name{}; // title bytes, zero-padded; 32 bytes may fill it with no terminator
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::int32_t creationDate = 0; // PalmDate
    std::int32_t modificationDate = 0;
    std::int32_t backupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoOffset = 0;
    std::uint32_t sortInfoOffset = 0;
    std::array<char, 4> type{};
    std::array<char, 4> creator{};
    std::uint32_t uniqueIdSeed = 0;
    std::uint32_t nextRecordList = 0;
    std::uint16_t recordCount = 0;

    // The title: the name field up to its first zero byte, or all 32 bytes.
    std::string title() const;
    // Stores title bytes zero-padded; a title of more than 32 bytes is cut to 32.
    void setTitle(std::string_view title);
    std::string typeText() const { return std::string(type.data(), 4); }
    std::string creatorText() const { return std::string(creator.data(), 4); }
    // Four bytes: the code's bytes, zero bytes after a shorter code; a longer one is cut to four.
    static std::array<char, 4> code(std::string_view text);
    // The header of a database this run makes: its title (cut as setTitle cuts it), the backup bit
    // where asked, both dates the run's, and its type and creator codes.
    static DatabaseHeader made(std::string_view title, bool backup, std::int32_t runDate, std::string_view type,
                               std::string_view creator);
};

struct RecordEntry {
    static constexpr std::size_t Size = 8;
    std::uint32_t offset = 0;
    std::uint8_t attributes = 0;
    std::uint32_t uniqueId = 0; // 24 bits
};

struct DocHeader {
    static constexpr std::size_t Size = 16;
    std::uint16_t compression = 1; // 2: compressed; any other value is read as plain
    std::uint16_t spare = 0;
    std::uint32_t textLength = 0;
    std::uint16_t recordCount = 0;
    std::uint16_t recordSize = 4096;
    std::uint32_t position = 0;
};

constexpr std::size_t kRecordListOffset = 78;

void appendHeader(Bytes& out, const DatabaseHeader& header);
void appendRecordEntry(Bytes& out, const RecordEntry& entry);
void putRecordEntry(Bytes& out, std::size_t index, const RecordEntry& entry); // entry i at 78 + 8*i
void appendDocHeader(Bytes& out, const DocHeader& doc);

// Throws FormatError when the data is shorter than 78 bytes.
DatabaseHeader parseHeader(std::string_view data);
// Reads the 16-byte DocHeader from the start of a record; nullopt when the record is shorter.
std::optional<DocHeader> parseDocHeader(std::string_view record);

// Where record i lies in a database of fileSize bytes with these entries, by the readers' rule: from
// its offset to the next entry's offset (the last to the end of the file), both clipped to the file;
// an end at or before the start gives an empty record.
struct RecordSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
RecordSpan recordSpan(const std::vector<RecordEntry>& entries, std::size_t i, std::uint64_t fileSize);

// A read-only view of a whole database file in memory. Entries that the file cuts short are not
// listed (recordCount() may then be smaller than the header's count). Record extents follow the
// readers' rule (recordSpan).
class PalmDatabaseView {
public:
    // Throws FormatError when the data is shorter than the header.
    explicit PalmDatabaseView(std::string_view data);

    const DatabaseHeader& header() const { return m_header; }
    std::string_view data() const { return m_data; }
    std::size_t recordCount() const { return m_entries.size(); }
    const RecordEntry& entry(std::size_t i) const { return m_entries[i]; }
    const std::vector<RecordEntry>& entries() const { return m_entries; }
    // True when the header's record count fits in the file.
    bool recordListComplete() const { return m_entries.size() == m_header.recordCount; }
    std::string_view record(std::size_t i) const;

private:
    std::string_view m_data;
    DatabaseHeader m_header;
    std::vector<RecordEntry> m_entries;
};

} // namespace folidex
