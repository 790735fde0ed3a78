#include "core/PalmDatabase.h"

#include "core/Error.h"

#include <algorithm>
#include <cstring>

namespace folidex {

const std::array<const char*, 16> kAttributeNames = {
    "Resource Database", "Read Only",           "Dirty AppInfo Area", "Backup While HotSync",
    "Ok to be over",     "Reset after install", "Disallow to Beam",   "Stream implementation",
    "[Reserved]",        "[Reserved]",          "[Reserved]",         "[Reserved]",
    "[Reserved]",        "[Reserved]",          "[Reserved]",         "Not closed properly",
};

DatabaseKind databaseKind(std::string_view head) {
    if (head.size() < HeaderField::Creator + 4)
        return DatabaseKind::NotDatabase;
    const std::string_view type = head.substr(HeaderField::Type, 4);
    const std::string_view creator = head.substr(HeaderField::Creator, 4);
    if (type == kDocType && creator == kDocCreator)
        return DatabaseKind::DocBook;
    if (type == kStorageType && creator == kStorageCreator)
        return DatabaseKind::StoredFile;
    return DatabaseKind::Other;
}

bool plausibleDatabase(std::string_view head, std::uint64_t fileSize) {
    constexpr std::size_t kHeader = 78;
    if (fileSize < kHeader || head.size() < std::min<std::uint64_t>(fileSize, kPlausibleHeadSize))
        return false;
    const ByteReader r(head);
    const bool resources = (r.u16(HeaderField::Attributes) & AttrResourceDatabase) != 0;
    const std::uint64_t entrySize = resources ? 10 : 8;
    const std::uint64_t count = r.u16(HeaderField::RecordCount);
    const std::uint64_t listEnd = kHeader + entrySize * count;
    if (listEnd > fileSize)
        return false;
    if (count == 0)
        return true;
    const std::uint64_t first = r.u32(kHeader + (resources ? 6 : 0));
    return first >= listEnd && first <= fileSize;
}

namespace {

// The size of a record (or resource) list entry, and where its offset lies in it.
struct EntryLayout {
    std::size_t size;
    std::size_t offsetAt;
};

EntryLayout entryLayout(const ByteReader& header) {
    const bool resources = (header.u16(HeaderField::Attributes) & AttrResourceDatabase) != 0;
    return resources ? EntryLayout{10, 6} : EntryLayout{8, 0};
}

DatabaseFault noDatabase(std::string what) {
    return {false, std::move(what)};
}

DatabaseFault damaged(std::string what) {
    return {true, std::move(what)};
}

DatabaseFault recordZeroMissing() {
    return damaged("record 0 is missing (the database holds no records)");
}

} // namespace

std::string DatabaseFault::about(std::string_view path) const {
    return "\"" + std::string(path) + "\" is not a " + (database ? "whole " : "") + "Palm database: " + what;
}

std::size_t databaseHeadSize(std::string_view head) {
    if (head.size() < DatabaseHeader::Size)
        return DatabaseHeader::Size;
    const ByteReader r(head);
    return DatabaseHeader::Size + entryLayout(r).size * r.u16(HeaderField::RecordCount);
}

DatabaseFault databaseFault(std::string_view head, std::uint64_t fileSize, std::size_t bookHeader) {
    const std::string size = std::to_string(fileSize);
    if (fileSize < DatabaseHeader::Size || head.size() < DatabaseHeader::Size)
        return noDatabase("it is too short (" + size + " bytes; a database header takes 78)");
    const ByteReader r(head);
    const EntryLayout entry = entryLayout(r);
    const std::size_t count = r.u16(HeaderField::RecordCount);
    const std::uint64_t listEnd = DatabaseHeader::Size + entry.size * count;
    if (listEnd > fileSize)
        return noDatabase("its record list runs past the end of the file (" + std::to_string(count) + " records need " +
                          std::to_string(listEnd) + " bytes; the file has " + size + ")");
    if (head.size() < listEnd)
        return noDatabase("its record list could not be read whole");
    std::uint64_t previous = listEnd;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t offset = r.u32(DatabaseHeader::Size + entry.size * i + entry.offsetAt);
        const std::string record = "record " + std::to_string(i);
        if (offset > fileSize)
            return damaged(record + " lies outside the file (it starts at " + std::to_string(offset) +
                           "; the file has " + size + " bytes)");
        if (offset < listEnd)
            return damaged(record + " starts inside the header or the record list (at " + std::to_string(offset) + ")");
        if (offset < previous)
            return damaged(record + " starts before the record listed ahead of it (at " + std::to_string(offset) +
                           ", that one at " + std::to_string(previous) + ")");
        previous = offset;
    }
    if (bookHeader > 0) {
        if (count == 0)
            return recordZeroMissing();
        const std::uint64_t start = r.u32(DatabaseHeader::Size + entry.offsetAt);
        const std::uint64_t end = count > 1 ? r.u32(DatabaseHeader::Size + entry.size + entry.offsetAt) : fileSize;
        if (end - start < bookHeader)
            return damaged("record 0 is cut short (" + std::to_string(end - start) + " bytes; the book needs " +
                           std::to_string(bookHeader) + " there)");
    }
    return {};
}

DatabaseFault storedFileFault(std::string_view head, std::uint64_t fileSize) {
    DatabaseFault fault = databaseFault(head, fileSize);
    if (!fault && ByteReader(head).u16(HeaderField::RecordCount) == 0)
        return recordZeroMissing();
    return fault;
}

std::string DatabaseHeader::title() const {
    const auto end = std::find(name.begin(), name.end(), '\0');
    return std::string(name.begin(), end);
}

void DatabaseHeader::setTitle(std::string_view title) {
    name.fill('\0');
    std::memcpy(name.data(), title.data(), std::min(title.size(), name.size()));
}

DatabaseHeader DatabaseHeader::made(std::string_view title, bool backup, std::int32_t runDate, std::string_view type,
                                    std::string_view creator) {
    DatabaseHeader h;
    h.setTitle(title);
    h.attributes = backup ? AttrBackup : 0;
    h.creationDate = runDate;
    h.modificationDate = runDate;
    h.type = code(type);
    h.creator = code(creator);
    return h;
}

std::array<char, 4> DatabaseHeader::code(std::string_view text) {
    std::array<char, 4> c{};
    std::memcpy(c.data(), text.data(), std::min<std::size_t>(text.size(), 4));
    return c;
}

void appendHeader(Bytes& out, const DatabaseHeader& h) {
    out.append(h.name.data(), h.name.size());
    appendBE(out, h.attributes, 2);
    appendBE(out, h.version, 2);
    appendBE(out, h.creationDate, 4);
    appendBE(out, h.modificationDate, 4);
    appendBE(out, h.backupDate, 4);
    appendBE(out, h.modificationNumber, 4);
    appendBE(out, h.appInfoOffset, 4);
    appendBE(out, h.sortInfoOffset, 4);
    out.append(h.type.data(), 4);
    out.append(h.creator.data(), 4);
    appendBE(out, h.uniqueIdSeed, 4);
    appendBE(out, h.nextRecordList, 4);
    appendBE(out, h.recordCount, 2);
}

void appendRecordEntry(Bytes& out, const RecordEntry& e) {
    appendBE(out, e.offset, 4);
    appendBE(out, e.attributes, 1);
    appendBE(out, e.uniqueId & 0xFFFFFF, 3);
}

void putRecordEntry(Bytes& out, std::size_t index, const RecordEntry& e) {
    const std::size_t at = kRecordListOffset + RecordEntry::Size * index;
    putBE(out, at, e.offset, 4);
    putBE(out, at + 4, e.attributes, 1);
    putBE(out, at + 5, e.uniqueId & 0xFFFFFF, 3);
}

void appendDocHeader(Bytes& out, const DocHeader& d) {
    appendBE(out, d.compression, 2);
    appendBE(out, d.spare, 2);
    appendBE(out, d.textLength, 4);
    appendBE(out, d.recordCount, 2);
    appendBE(out, d.recordSize, 2);
    appendBE(out, d.position, 4);
}

DatabaseHeader parseHeader(std::string_view data) {
    if (data.size() < DatabaseHeader::Size)
        throw FormatError("the database header is cut short");
    const ByteReader r(data);
    DatabaseHeader h;
    std::memcpy(h.name.data(), data.data(), 32);
    h.attributes = r.u16(32);
    h.version = r.u16(34);
    h.creationDate = r.i32(36);
    h.modificationDate = r.i32(40);
    h.backupDate = r.i32(44);
    h.modificationNumber = r.u32(48);
    h.appInfoOffset = r.u32(52);
    h.sortInfoOffset = r.u32(56);
    std::memcpy(h.type.data(), data.data() + 60, 4);
    std::memcpy(h.creator.data(), data.data() + 64, 4);
    h.uniqueIdSeed = r.u32(68);
    h.nextRecordList = r.u32(72);
    h.recordCount = r.u16(76);
    return h;
}

std::optional<DocHeader> parseDocHeader(std::string_view record) {
    if (record.size() < DocHeader::Size)
        return std::nullopt;
    const ByteReader r(record);
    DocHeader d;
    d.compression = r.u16(0);
    d.spare = r.u16(2);
    d.textLength = r.u32(4);
    d.recordCount = r.u16(8);
    d.recordSize = r.u16(10);
    d.position = r.u32(12);
    return d;
}

PalmDatabaseView::PalmDatabaseView(std::string_view data) : m_data(data), m_header(parseHeader(data)) {
    const ByteReader r(data);
    const std::size_t fit = (data.size() - kRecordListOffset) / RecordEntry::Size;
    const std::size_t count = std::min<std::size_t>(m_header.recordCount, fit);
    m_entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kRecordListOffset + RecordEntry::Size * i;
        m_entries.push_back({r.u32(at), r.u8(at + 4), r.readBE(at + 5, 3)});
    }
}

RecordSpan recordSpan(const std::vector<RecordEntry>& entries, std::size_t i, std::uint64_t fileSize) {
    const std::uint64_t begin = std::min<std::uint64_t>(entries[i].offset, fileSize);
    const std::uint64_t end =
        i + 1 < entries.size() ? std::min<std::uint64_t>(entries[i + 1].offset, fileSize) : fileSize;
    return {begin, end > begin ? end - begin : 0};
}

std::string_view PalmDatabaseView::record(std::size_t i) const {
    const RecordSpan span = recordSpan(m_entries, i, m_data.size());
    return span.length == 0 ? std::string_view() : m_data.substr(span.offset, span.length);
}

} // namespace folidex
