#pragma once
// What the readers of the handheld's rich books (eReader, Plucker, MobiPocket) share: the book's
// description from its database header, one record's text unpacked by either of their schemes, and
// ids for the book's places made from the names the book gives them.
#include "core/Bytes.h"
#include "core/RichBook.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace folidex {

class PalmDatabaseView;

// The most one text record of these books unpacks to: more than any maker writes (eReader and
// Plucker records hold at most 64 KB); what a damaged record would make beyond it is not kept.
constexpr std::size_t kHandheldRecordTextMax = std::size_t{1} << 20;

// The book's description: title and author as given (UTF-8), the header's name in codePage where the
// title is empty, the header's modification date (its creation date where that is unset), and an
// identifier made from the whole database, so the same book always has the same one.
BookDescription describeDatabase(const PalmDatabaseView& db, std::string_view title, std::string_view author,
                                 std::string_view codePage);

// One record of DOC-compressed text, unpacked (at most kHandheldRecordTextMax bytes); any bytes.
Bytes decodeDocRecord(std::string_view record);

// One record holding a whole zlib stream, inflated to at most limit bytes (a stream that goes on past
// them is cut there). Throws FormatError when the stream is damaged before its end or the record
// holds none.
Bytes inflateRecord(std::string_view record, std::size_t limit = kHandheldRecordTextMax);

// An id for a place a book names (an anchor, a note, a picture): prefix, then the name's ASCII
// letters, digits, "-" and "_" as they are and every other byte as "." and two hex digits, so that
// different names give different ids and every id is a valid XML name when prefix is one.
std::string idFromName(std::string_view prefix, std::string_view name);

// The width and height a PNG's header gives; false when the bytes start no PNG.
bool pngSize(std::string_view png, int& width, int& height);

} // namespace folidex
