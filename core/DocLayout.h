#pragma once
// Lays out a DOC e-book (type "TEXt", creator "REAd"): header, record list, 18 filler bytes,
// the DocHeader as record 0, then the text cut into 4096-byte records, compressed or plain.
// A text of L bytes gives n = L div 4096 + 1 text records, so a length that is a multiple of 4096
// (the empty text included) ends with an empty record.
#include "core/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace folidex {

struct DocBookOptions {
    bool compress = true;
    bool backup = true;       // attribute 0x0008 "Backup While HotSync"
    std::int32_t runDate = 0; // creation and modification date
};

// The 18 bytes between the record list and record 0: the maker's contact address.
constexpr std::string_view kDocFiller = "ebooks@folidex.org";
static_assert(kDocFiller.size() == 18);

constexpr std::uint32_t kDocFirstUniqueId = 0x6F8000;
constexpr std::uint8_t kDocRecordAttributes = 0x28;

// The record count is a 16-bit field: record 0 and at most 65534 text records.
constexpr std::size_t kDocMaxRecords = 65535;
constexpr std::size_t kDocMaxTextLength = 4096 * (kDocMaxRecords - 1) - 1;

inline std::size_t docTextRecordCount(std::size_t textLength) {
    return textLength / 4096 + 1;
}

// Called after text record k (1..n) has been compressed; n is the number of text records.
using RecordProgress = std::function<void(std::size_t k, std::size_t n)>;

// Throws Error when the text needs more records than the record count can hold.
// title: at most 32 bytes are stored (writers keep it to 31).
Bytes BuildDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                       const RecordProgress& progress = {});

} // namespace folidex
