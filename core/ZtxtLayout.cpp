#include "core/ZtxtLayout.h"

#include "core/DatabaseWriter.h"
#include "core/Error.h"
#include "core/OrderedRecords.h"

#include <algorithm>
#include <climits>
#include <zlib.h>

namespace folidex {

namespace {

constexpr std::size_t kEntrySize = 4 + 20;
// A record of entries holds no more than a record may be long.
constexpr std::size_t kMaxEntries = 0xFFFF / kEntrySize;

struct Deflater {
    z_stream z{};
    Deflater() {
        if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Error("the compressor cannot start");
    }
    ~Deflater() { deflateEnd(&z); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

Bytes entry(std::size_t offset, std::string_view name) {
    Bytes e;
    appendBE(e, static_cast<std::int64_t>(offset), 4);
    appendText(e, name.substr(0, kZtxtNameMax), 20);
    return e;
}

template <class Mark> std::vector<Mark> inOrder(std::vector<Mark> marks, std::size_t length) {
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
    if (marks.size() > kMaxEntries)
        marks.resize(kMaxEntries);
    for (Mark& m : marks)
        m.offset = std::min(m.offset, length);
    return marks;
}

} // namespace

void deflateZtxtBlock(std::string_view block, bool last, Bytes& out) {
    Deflater d;
    d.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data())); // zlib never writes its input
    d.z.avail_in = static_cast<uInt>(block.size());
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&d.z, d.z.avail_in) + 16);
    d.z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    d.z.avail_out = static_cast<uInt>(out.size() - start);
    const int status = deflate(&d.z, last ? Z_FINISH : Z_FULL_FLUSH);
    if (status != (last ? Z_STREAM_END : Z_OK) || d.z.avail_in != 0)
        throw Error("a block of the text cannot be compressed");
    out.resize(out.size() - d.z.avail_out);
}

void checkZtxtBook(std::size_t textLength, std::size_t annotations) {
    const std::size_t records = 1 + ztxtTextRecordCount(textLength) + 2 + std::min(annotations, kMaxEntries);
    if (textLength > UINT32_MAX || records > 0xFFFF)
        throw Error("the text is too long for one zTXT book (at most " +
                    std::to_string(kZtxtBlockSize * (0xFFFF - 3 - std::min(annotations, kMaxEntries))) + " bytes)");
}

void writeZtxtDatabase(std::string_view text, std::string_view title, const ZtxtBookOptions& options,
                       DocDatabaseSink& sink, const RecordProgress& progress) {
    const std::size_t length = text.size();
    checkZtxtBook(length, options.annotations.size());
    const std::size_t n = ztxtTextRecordCount(length);
    const std::vector<Bookmark> marks = inOrder(options.bookmarks, length);
    const std::vector<Annotation> notes = inOrder(options.annotations, length);

    const DatabaseHeader h = DatabaseHeader::made(title, options.backup, options.runDate, "zTXT", "GPlm");
    const std::size_t bookmarkRecord = marks.empty() ? 0 : n + 1;
    const std::size_t annotationRecord = notes.empty() ? 0 : n + 1 + (marks.empty() ? 0 : 1);
    const std::size_t records = 1 + n + (marks.empty() ? 0 : 1) + (notes.empty() ? 0 : 1 + notes.size());
    std::vector<RecordEntry> entries(records);
    for (std::size_t i = 0; i < records; ++i)
        entries[i] = {0, 0, static_cast<std::uint32_t>(0x400000 + i)};
    DatabaseWriter db(h, std::move(entries), std::string_view("\0\0", 2), sink);

    Bytes head;
    appendBE(head, kZtxtVersion, 2);
    appendBE(head, static_cast<std::int64_t>(n), 2);
    appendBE(head, static_cast<std::int64_t>(length), 4);
    appendBE(head, kZtxtBlockSize, 2);
    appendBE(head, static_cast<std::int64_t>(marks.size()), 2);
    appendBE(head, static_cast<std::int64_t>(bookmarkRecord), 2);
    appendBE(head, static_cast<std::int64_t>(notes.size()), 2);
    appendBE(head, static_cast<std::int64_t>(annotationRecord), 2);
    appendBE(head, 0x01, 1); // random access; blocks of one size
    appendBE(head, 0, 1);
    appendBE(head, 0, 4); // the CRC-32, known at the end
    appendZeros(head, 32 - head.size());
    db.record(head);

    // The stream's checksum, for the last block, before any block is deflated.
    const std::uint32_t adler = static_cast<std::uint32_t>(
        adler32_z(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), length));
    const ZtxtDeflater deflateBlock = options.deflate ? options.deflate : deflateZtxtBlock;
    uLong crc = crc32(0, nullptr, 0);
    encodeRecordsInOrder(
        n, options.threads,
        [&](std::size_t k, Bytes& out) {
            if (k == 1)
                out += "\x78\xDA"; // zlib's header: deflate with a 32 KB window, the best level
            deflateBlock(text.substr(kZtxtBlockSize * (k - 1), kZtxtBlockSize), k == n, out);
            if (k == n)
                appendBE(out, adler, 4);
        },
        [&](std::size_t k, std::string_view code) {
            crc = crc32_z(crc, reinterpret_cast<const Bytef*>(code.data()), code.size());
            db.record(code);
            if (progress)
                progress(k, n);
        },
        2);

    if (!marks.empty()) {
        Bytes record;
        for (const Bookmark& m : marks)
            record += entry(m.offset, m.name);
        db.record(record);
    }
    if (!notes.empty()) {
        Bytes record;
        for (const Annotation& a : notes)
            record += entry(a.offset, a.name);
        db.record(record);
        for (const Annotation& a : notes)
            db.record(a.text.substr(0, kZtxtAnnotationMax) + '\0');
    }
    Bytes checksum;
    appendBE(checksum, static_cast<std::int64_t>(crc), 4);
    db.patch(0, 20, checksum);
    db.finish();
}

Bytes buildZtxtDatabase(std::string_view text, std::string_view title, const ZtxtBookOptions& options,
                        const RecordProgress& progress) {
    MemoryDatabaseSink whole;
    writeZtxtDatabase(text, title, options, whole, progress);
    return std::move(whole.db);
}

} // namespace folidex
