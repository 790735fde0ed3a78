#pragma once
// What the readers of the handheld's rich books (eReader, Plucker, MobiPocket) share: the book's
// description from its database header, one record's text unpacked by either of their schemes, and
// ids for the book's places made from the names the book gives them.
#include "core/Bytes.h"
#include "core/RichBook.h"

#include <array>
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

// A book's bytes as UTF-8, from the code page it was written in: a table for the single-byte code
// pages, checked UTF-8 passed through, the converter for the double-byte ones. Control characters other
// than tab are no text and go; bytes that are no character become U+FFFD.
class BookCharacters {
public:
    explicit BookCharacters(std::string codePage);
    const std::string& codePage() const { return m_codePage; }

    void append(std::string& out, std::string_view bytes) const;
    std::string text(std::string_view bytes) const;
    // A character of windows-1252 by its number, whatever the book's code page.
    void appendCp1252(std::string& out, unsigned c) const;

private:
    std::string m_codePage;
    enum class Form { Utf8, SingleByte, Converted } m_form;
    std::array<std::string, 128> m_high;   // the book's code page, bytes 0x80..0xFF
    std::array<std::string, 128> m_cp1252; // windows-1252, bytes 0x80..0xFF
};

// An id for a place a book names (an anchor, a note, a picture): prefix, then the name's ASCII
// letters, digits, "-" and "_" as they are and every other byte as "." and two hex digits, so that
// different names give different ids and every id is a valid XML name when prefix is one.
std::string idFromName(std::string_view prefix, std::string_view name);

} // namespace folidex
