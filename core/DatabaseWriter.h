#pragma once
// A Palm database written record by record as its records are made: the header and the record list
// first, with each record's offset put in once the records before it are written, so no copy of the
// whole database is held.
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace folidex {

class DatabaseWriter {
public:
    // header.recordCount is set from entries; the entries' offsets are filled in as records come.
    // gap: the bytes between the record list and the first record.
    DatabaseWriter(DatabaseHeader header, std::vector<RecordEntry> entries, std::string_view gap,
                   DocDatabaseSink& sink);
    // The next record's bytes, records in list order.
    void record(std::string_view bytes);
    // Writes over bytes of a record already written (fields known only at the end).
    void patch(std::size_t index, std::size_t offset, std::string_view bytes);
    // Once every record is written: the record list with its offsets.
    void finish();
    std::size_t recordsWritten() const { return m_next; }

private:
    Bytes m_list;
    std::vector<std::size_t> m_offsets;
    std::size_t m_next = 0;
    std::size_t m_end = 0;
    DocDatabaseSink& m_sink;
};

} // namespace folidex
