#include "books/ZtxtBook.h"

#include "core/ByteText.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace folidex {

namespace {

constexpr std::size_t kEntrySize = 4 + 20; // a bookmark's or annotation title's offset and name

// The text records inflated as one stream, fed record by record.
Bytes inflateText(const PalmDatabaseView& db, const ZtxtHeader& header) {
    Bytes text;
    text.reserve(std::min<std::size_t>(header.textLength, std::size_t{64} << 20));
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw FormatError("the decompressor cannot start");
    const std::size_t last = std::min<std::size_t>(header.textRecords, db.recordCount() - 1);
    char out[64 * 1024];
    int status = Z_OK;
    for (std::size_t i = 1; i <= last && status != Z_STREAM_END; ++i) {
        const std::string_view record = db.record(i);
        // zlib takes its input as non-const bytes but never writes them.
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(record.data()));
        z.avail_in = static_cast<uInt>(std::min<std::size_t>(record.size(), UINT_MAX));
        while (z.avail_in > 0 && status != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            status = inflate(&z, Z_NO_FLUSH);
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR || status == Z_MEM_ERROR) {
                inflateEnd(&z);
                throw FormatError("its compressed text is damaged after " + std::to_string(text.size()) + " bytes");
            }
            const std::size_t made = sizeof out - z.avail_out;
            if (text.size() + made > kZtxtTextMax) {
                inflateEnd(&z);
                throw FormatError("its text would unpack to more than " + std::to_string(kZtxtTextMax >> 20) + " MB");
            }
            text.append(out, made);
            if (status == Z_BUF_ERROR && made == 0)
                break; // nothing more from this record
        }
    }
    // A stream that the records end inside gives the text up to there.
    inflateEnd(&z);
    return text;
}

// The entries of a bookmark or annotation-title record: at most count, those the record holds.
template <class Entry, class Make>
std::vector<Entry> readEntries(const PalmDatabaseView& db, std::size_t recordIndex, std::size_t count, Make make) {
    std::vector<Entry> entries;
    if (recordIndex == 0 || recordIndex >= db.recordCount())
        return entries;
    const std::string_view record = db.record(recordIndex);
    const ByteReader r(record);
    const std::size_t n = std::min(count, record.size() / kEntrySize);
    for (std::size_t i = 0; i < n; ++i)
        entries.push_back(make(i, r.u32(i * kEntrySize), std::string(untilNul(record.substr(i * kEntrySize + 4, 20)))));
    return entries;
}

} // namespace

std::optional<ZtxtHeader> parseZtxtHeader(std::string_view record0) {
    const ByteReader r(record0);
    if (!r.has(0, kZtxtHeaderFields))
        return std::nullopt;
    ZtxtHeader h;
    h.version = r.u16(0);
    h.textRecords = r.u16(2);
    h.textLength = r.u32(4);
    h.recordSize = r.u16(8);
    h.bookmarkCount = r.u16(10);
    h.bookmarkRecord = r.u16(12);
    h.annotationCount = r.u16(14);
    h.annotationRecord = r.u16(16);
    h.flags = r.u8(18);
    return h;
}

Book readZtxtBook(const PalmDatabaseView& db) {
    const std::optional<ZtxtHeader> header =
        db.recordCount() > 0 ? parseZtxtHeader(db.record(0)) : std::optional<ZtxtHeader>();
    if (!header)
        throw FormatError("its first record holds no zTXT header");
    Book book;
    book.text = inflateText(db, *header);
    const std::size_t end = book.text.size();
    book.bookmarks = readEntries<Bookmark>(db, header->bookmarkRecord, header->bookmarkCount,
                                           [&](std::size_t, std::uint32_t offset, std::string name) {
                                               return Bookmark{std::move(name), std::min<std::size_t>(offset, end)};
                                           });
    book.annotations = readEntries<Annotation>(
        db, header->annotationRecord, header->annotationCount,
        [&](std::size_t i, std::uint32_t offset, std::string name) {
            const std::size_t textRecord = header->annotationRecord + 1 + i;
            std::string text =
                textRecord < db.recordCount() ? std::string(untilNul(db.record(textRecord))) : std::string();
            return Annotation{std::move(name), std::min<std::size_t>(offset, end), std::move(text)};
        });
    const auto byOffset = [](const auto& a, const auto& b) { return a.offset < b.offset; };
    std::stable_sort(book.bookmarks.begin(), book.bookmarks.end(), byOffset);
    std::stable_sort(book.annotations.begin(), book.annotations.end(), byOffset);
    return book;
}

} // namespace folidex
