#include "core/DatabaseWriter.h"

#include "core/Error.h"

namespace folidex {

DatabaseWriter::DatabaseWriter(DatabaseHeader header, std::vector<RecordEntry> entries, std::string_view gap,
                               DocDatabaseSink& sink)
    : m_offsets(entries.size()), m_sink(sink) {
    if (entries.size() > 0xFFFF)
        throw Error("the book needs " + std::to_string(entries.size()) + " records, more than a database holds");
    header.recordCount = static_cast<std::uint16_t>(entries.size());
    appendHeader(m_list, header);
    for (const RecordEntry& e : entries)
        appendRecordEntry(m_list, e);
    m_list.append(gap);
    m_sink.write(m_list);
    m_end = m_list.size();
}

void DatabaseWriter::record(std::string_view bytes) {
    if (m_next >= m_offsets.size())
        throw Error("more records than the database's list holds");
    m_offsets[m_next] = m_end;
    putBE(m_list, kRecordListOffset + RecordEntry::Size * m_next, static_cast<std::int64_t>(m_end), 4);
    ++m_next;
    m_sink.write(bytes);
    m_end += bytes.size();
}

void DatabaseWriter::patch(std::size_t index, std::size_t offset, std::string_view bytes) {
    m_sink.overwrite(m_offsets.at(index) + offset, bytes);
}

void DatabaseWriter::finish() {
    // A record never written (none, as the writers use this) would start at the end.
    for (; m_next < m_offsets.size(); ++m_next)
        putBE(m_list, kRecordListOffset + RecordEntry::Size * m_next, static_cast<std::int64_t>(m_end), 4);
    m_sink.overwrite(kRecordListOffset,
                     std::string_view(m_list).substr(kRecordListOffset, RecordEntry::Size * m_offsets.size()));
}

} // namespace folidex
