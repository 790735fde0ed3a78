#pragma once
// Hand-made databases for the transfer tests: a header with the given name and codes, and the
// records back to back after the record list (or at the offsets given).
#include "core/Bytes.h"
#include "core/PalmDatabase.h"

#include <string>
#include <string_view>
#include <vector>

namespace folidex::test {

inline Bytes makeDatabase(std::string_view name, std::string_view typeCreator, const std::vector<std::string>& records,
                          std::size_t gap = 0) {
    DatabaseHeader h;
    h.setTitle(name);
    h.type = DatabaseHeader::code(typeCreator.substr(0, 4));
    h.creator = DatabaseHeader::code(typeCreator.size() > 4 ? typeCreator.substr(4) : std::string_view());
    h.recordCount = static_cast<std::uint16_t>(records.size());
    Bytes db;
    appendHeader(db, h);
    std::size_t at = kRecordListOffset + RecordEntry::Size * records.size() + gap;
    for (std::size_t i = 0; i < records.size(); ++i) {
        appendRecordEntry(db, {static_cast<std::uint32_t>(at), 0x28, static_cast<std::uint32_t>(0x6F8000 + i)});
        at += records[i].size();
    }
    appendZeros(db, gap);
    for (const std::string& r : records)
        db += r;
    return db;
}

// Record 0 of a DOC e-book with the given compression word.
inline std::string docRecord0(int compression) {
    DocHeader d;
    d.compression = static_cast<std::uint16_t>(compression);
    Bytes b;
    appendDocHeader(b, d);
    return b;
}

} // namespace folidex::test
