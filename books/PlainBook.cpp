#include "books/PlainBook.h"

#include "books/DocTextStream.h"
#include "books/ZtxtBook.h"
#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"

#include <algorithm>
#include <optional>

namespace folidex {

namespace {

// The record list entry i's offset, when the file holds it.
std::optional<std::uint32_t> recordOffset(std::string_view file, std::size_t i) {
    const ByteReader r(file);
    const std::size_t at = kRecordListOffset + RecordEntry::Size * i;
    return r.has(at, 4) ? std::optional<std::uint32_t>(r.u32(at)) : std::nullopt;
}

// The text's bytes as they lie in the file, for a plain e-book: from record 1's offset to the end of
// its last text record.
std::string_view plainText(std::string_view file) {
    const std::optional<TextExtent> extent = plainTextExtent(
        [&](std::uint64_t offset, std::size_t n) {
            return offset < file.size() ? Bytes(file.substr(static_cast<std::size_t>(offset), n)) : Bytes();
        },
        file.size());
    return extent ? file.substr(extent->start, extent->end - extent->start) : std::string_view();
}

bool compressed(std::string_view file) {
    const std::optional<std::uint32_t> record0 = recordOffset(file, 0);
    const ByteReader r(file);
    return record0 && r.has(*record0, 2) && r.u16(*record0) == 2;
}

} // namespace

Bytes docText(std::string_view file, DecodeYield* hook) {
    if (compressed(file))
        return DecodeDocBook(file, hook);
    return Bytes(plainText(file));
}

Book readPalmBook(std::string_view file, BookFormat format, DecodeYield* hook) {
    if (format == BookFormat::Ztxt)
        return readZtxtBook(PalmDatabaseView(file));
    Book book;
    book.text = docText(file, hook);
    try {
        book.bookmarks = readDocBookmarks(PalmDatabaseView(file));
    } catch (const FormatError&) {
        // too short to hold a header: no bookmarks
    }
    // A bookmark past the text (another maker's slip) points at its end.
    for (Bookmark& m : book.bookmarks)
        m.offset = std::min(m.offset, book.text.size());
    return book;
}

} // namespace folidex
