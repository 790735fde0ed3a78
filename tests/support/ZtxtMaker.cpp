/*
 * Builds a zTXT database in memory from a Book. The text is deflated into records first, then the
 * bookmark and annotation records are appended, and record 0 is filled last, when the positions of
 * the others are known. A place for record 0 is held from the start, so an index into the vector
 * is also the record's number in the database.
 */
#include "support/ZtxtMaker.h"

#include "support/TestSupport.h"

#include <stdexcept>
#include <zlib.h>

namespace folidex::test {

namespace {

// The text deflated, in records.
std::vector<std::string> deflatedRecords(std::string_view text, bool randomAccess) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit");
    std::vector<std::string> records;
    std::string stream;
    std::size_t at = 0;
    // The body runs at least once, so an empty text still yields a finished stream. A text of
    // 20000 bytes goes in as 8192, 8192 and 3616.
    do {
        const std::size_t n = std::min<std::size_t>(8192, text.size() - at);
        const bool last = at + n == text.size();
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
        z.avail_in = static_cast<uInt>(n);
        std::string record;
        int status;
        do {
            char out[16384];
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            // One zlib stream runs through all pieces. A full flush ends a piece on a byte
            // boundary and forgets the earlier text, so later pieces do not refer back to it.
            status = deflate(&z, last ? Z_FINISH : (randomAccess ? Z_FULL_FLUSH : Z_NO_FLUSH));
            record.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
        at += n;
        if (randomAccess)
            records.push_back(record);
        else
            stream += record;
    } while (at < text.size());
    deflateEnd(&z);
    // Here the cuts fall in the compressed stream, wherever they land.
    for (std::size_t i = 0; !randomAccess && i < stream.size(); i += 8192)
        records.push_back(stream.substr(i, 8192));
    return records;
}

std::string entry(std::size_t offset, std::string_view name) {
    Bytes e;
    appendBE(e, static_cast<std::int64_t>(offset), 4);
    appendText(e, name, 20);
    return e;
}

} // namespace

Bytes makeZtxtBook(std::string_view title, const Book& book, bool randomAccess) {
    const std::vector<std::string> text = deflatedRecords(book.text, randomAccess);
    std::vector<std::string> records(1);
    records.insert(records.end(), text.begin(), text.end());
    // Zero stands for no such record, which is unambiguous because record 0 is the header.
    std::size_t bookmarkRecord = 0;
    if (!book.bookmarks.empty()) {
        bookmarkRecord = records.size();
        std::string marks;
        for (const Bookmark& m : book.bookmarks)
            marks += entry(m.offset, m.name);
        records.push_back(marks);
    }
    std::size_t annotationRecord = 0;
    if (!book.annotations.empty()) {
        annotationRecord = records.size();
        std::string titles;
        for (const Annotation& a : book.annotations)
            titles += entry(a.offset, a.name);
        records.push_back(titles);
        for (const Annotation& a : book.annotations)
            records.push_back(a.text + std::string(1, '\0'));
    }
    // Taken only after the last push_back, which could otherwise move the records and leave the
    // reference dangling.
    Bytes& h = records[0];
    appendBE(h, 0x012C, 2); // version 1.44
    appendBE(h, static_cast<std::int64_t>(text.size()), 2);
    appendBE(h, static_cast<std::int64_t>(book.text.size()), 4);
    // Must equal the piece size used in deflatedRecords.
    appendBE(h, 8192, 2);
    appendBE(h, static_cast<std::int64_t>(book.bookmarks.size()), 2);
    appendBE(h, static_cast<std::int64_t>(bookmarkRecord), 2);
    appendBE(h, static_cast<std::int64_t>(book.annotations.size()), 2);
    appendBE(h, static_cast<std::int64_t>(annotationRecord), 2);
    appendBE(h, randomAccess ? 1 : 0, 1);
    appendBE(h, 0, 1);
    appendBE(h,
             static_cast<std::int64_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(book.text.data()), static_cast<uInt>(book.text.size()))),
             4);
    // The fields above fill 24 bytes, so 8 zeros follow.
    appendZeros(h, 32 - h.size());
    return makeDatabase(title, "zTXTGPlm", records);
}

} // namespace folidex::test
