#pragma once
// zTXT books (type "zTXT", creator "GPlm"): record 0 is a 32-byte header; the text is one zlib stream
// cut into the records after it (flushed at every record's end when the book allows random access,
// so the records read back to back either way); one record holds the bookmarks and one the
// annotations' titles, each entry a big-endian offset into the text and a 20-byte name, and each
// annotation's own text is a record of its own after the titles' record.
//
// Never reads outside the file, whatever its bytes: a header, entry or record that is not all there
// is left out, and the text is inflated into a buffer bounded by the length the header gives and by
// kZtxtTextMax.
#include "books/DatabaseKind.h"
#include "core/Book.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folidex {

class PalmDatabaseView;

// The most text a zTXT book may unpack to; a larger one is refused rather than unpacked.
constexpr std::size_t kZtxtTextMax = std::size_t{512} << 20;

struct ZtxtHeader {
    static constexpr std::size_t Size = 32;
    std::uint16_t version = 0;
    std::uint16_t textRecords = 0; // records 1..textRecords hold the compressed text
    std::uint32_t textLength = 0;  // the text's length once inflated
    std::uint16_t recordSize = 0;  // the text inflated from one record (8192 as a rule)
    std::uint16_t bookmarkCount = 0;
    std::uint16_t bookmarkRecord = 0;
    std::uint16_t annotationCount = 0;
    std::uint16_t annotationRecord = 0;
    std::uint8_t flags = 0; // bit 0: random access
};

// The header in record 0; nullopt when the record is shorter than the fields it must hold.
std::optional<ZtxtHeader> parseZtxtHeader(std::string_view record0);

// The text of the book with its bookmarks and annotations (names and texts up to their first zero
// byte), in the bytes the book stores; entries whose offsets lie past the text point at its end.
// Throws FormatError when record 0 holds no header, or when the compressed text is damaged or would
// unpack to more than the header's length allows (text is then not trusted at all).
Book readZtxtBook(const PalmDatabaseView& db);

} // namespace folidex
