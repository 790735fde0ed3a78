#pragma once
// A ZIP archive written front to back as its entries come, so that no more than one entry is held at
// a time: each entry's local header and data are written as soon as the entry is given, the central
// directory when the archive is finished. Entries are stored or raw-deflated by zlib beforehand (their
// sizes and checksums known before their header is written, so no data descriptors), names in UTF-8.
// ZIP64 is not written: an archive of more than 4 GiB or 65535 entries is refused.
#include "core/Bytes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace folidex {

// An entry's data made ready for the archive.
struct ZipData {
    std::string data;       // as the archive holds it
    std::uint64_t size = 0; // the entry's own length
    std::uint32_t crc = 0;  // of the entry's own bytes
    bool deflated = false;
};

// The entry's bytes raw-deflated at level (1 fastest .. 9 smallest), or stored when deflate would
// not make them smaller. Throws std::bad_alloc when zlib cannot get memory.
ZipData zipDeflated(std::string_view bytes, int level);
// The entry's bytes as they are.
ZipData zipStored(std::string_view bytes);

// The date and time every entry carries, as the clock on the wall showed it.
struct ZipDate {
    int year = 1980;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class ZipWriter {
public:
    // write takes the archive's bytes in order; it may throw, and the writer lets it pass. DOS dates
    // start in 1980: an earlier date is written as 1980-01-01 00:00.
    ZipWriter(std::function<void(std::string_view)> write, const ZipDate& when);

    // Throws Error when the archive would outgrow what ZIP without its 64-bit fields holds.
    void add(std::string_view name, const ZipData& entry);
    // The central directory and its end, with the archive's comment (at most 65535 bytes).
    void finish(std::string_view comment);

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint32_t size = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t offset = 0;
        bool deflated = false;
    };
    void put(std::string_view bytes);
    void appendCommonFields(std::string& out, const Entry& e) const;

    std::function<void(std::string_view)> m_write;
    std::uint16_t m_dosTime = 0;
    std::uint16_t m_dosDate = 0;
    std::uint64_t m_written = 0;
    std::vector<Entry> m_entries;
};

} // namespace folidex
