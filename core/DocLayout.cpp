#include "core/DocLayout.h"

#include "core/ByteText.h"
#include "core/DocCompressor.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace folidex {

void checkDocTextLength(std::size_t textLength) {
    if (docTextRecordCount(textLength) + 1 > kDocMaxRecords)
        throw Error("the text is too long for one e-book (at most " + std::to_string(kDocMaxTextLength) + " bytes)");
}

Bytes docBookmarkRecord(std::string_view name, std::uint32_t offset) {
    Bytes record;
    appendText(record, name.substr(0, kDocBookmarkNameMax), 16);
    appendBE(record, offset, 4);
    return record;
}

std::size_t docTextRecords(std::size_t recordCount, std::size_t headerCount) {
    if (recordCount < 1)
        return 0;
    return headerCount >= 1 && headerCount <= recordCount - 1 ? headerCount : recordCount - 1;
}

std::size_t docTextRecords(const PalmDatabaseView& db) {
    const std::size_t records = db.recordCount();
    if (records == 0)
        return 0;
    const std::optional<DocHeader> doc = parseDocHeader(db.record(0));
    return docTextRecords(records, doc ? doc->recordCount : 0);
}

std::optional<Bookmark> docBookmark(std::string_view record) {
    if (record.size() != kDocBookmarkRecordSize)
        return std::nullopt;
    return Bookmark{std::string(untilNul(record.substr(0, 16))), ByteReader(record).u32(16)};
}

std::vector<Bookmark> readDocBookmarks(const PalmDatabaseView& db) {
    std::vector<Bookmark> marks;
    for (std::size_t i = docTextRecords(db) + 1; i < db.recordCount(); ++i)
        if (std::optional<Bookmark> mark = docBookmark(db.record(i)))
            marks.push_back(std::move(*mark));
    return marks;
}

void WriteDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                      DocDatabaseSink& sink, const RecordProgress& progress) {
    const std::size_t length = text.size();
    checkDocTextLength(length);
    const std::size_t n = docTextRecordCount(length);
    const std::size_t marks = std::min(options.bookmarks.size(), kDocMaxRecords - 1 - n);

    DatabaseHeader h = DatabaseHeader::made(title, options.backup, options.runDate, "TEXt", "REAd");
    h.recordCount = static_cast<std::uint16_t>(n + 1 + marks);

    const std::size_t record0 = 104 + 8 * (n + marks);
    const std::size_t record1 = record0 + DocHeader::Size;

    // Everything up to record 1; the entries of compressed records are filled in as they come.
    Bytes head;
    head.reserve(record1);
    appendHeader(head, h);
    appendRecordEntry(head, {static_cast<std::uint32_t>(record0), kDocRecordAttributes, kDocFirstUniqueId});
    for (std::size_t k = 1; k <= n; ++k)
        appendRecordEntry(head, {static_cast<std::uint32_t>(options.compress ? 0 : record1 + 4096 * (k - 1)),
                                 kDocRecordAttributes, static_cast<std::uint32_t>(kDocFirstUniqueId + k)});
    // The bookmarks follow the text; where, a compressed book knows only at its end.
    for (std::size_t b = 0; b < marks; ++b)
        appendRecordEntry(
            head, {static_cast<std::uint32_t>(options.compress ? 0 : record1 + length + kDocBookmarkRecordSize * b),
                   kDocRecordAttributes, static_cast<std::uint32_t>(kDocFirstUniqueId + n + 1 + b)});
    head.append(kDocFiller);
    DocHeader doc;
    doc.compression = options.compress ? 2 : 1;
    doc.textLength = static_cast<std::uint32_t>(length);
    doc.recordCount = static_cast<std::uint16_t>(n);
    appendDocHeader(head, doc);
    sink.write(head);

    Bytes bookmarkRecords;
    for (std::size_t b = 0; b < marks; ++b)
        bookmarkRecords += docBookmarkRecord(options.bookmarks[b].name,
                                             static_cast<std::uint32_t>(std::min(options.bookmarks[b].offset, length)));
    if (!options.compress) {
        sink.write(text);
        if (marks > 0)
            sink.write(bookmarkRecords);
        return;
    }
    std::size_t offset = record1;
    CompressDocRecords(text, n, options.threads, options.encoder, [&](std::size_t k, std::string_view code) {
        putBE(head, kRecordListOffset + RecordEntry::Size * k, static_cast<std::int64_t>(offset), 4);
        sink.write(code);
        offset += code.size();
        if (progress)
            progress(k, n);
    });
    for (std::size_t b = 0; b < marks; ++b)
        putBE(head, kRecordListOffset + RecordEntry::Size * (n + 1 + b),
              static_cast<std::int64_t>(offset + kDocBookmarkRecordSize * b), 4);
    if (marks > 0)
        sink.write(bookmarkRecords);
    sink.overwrite(kRecordListOffset,
                   std::string_view(head).substr(kRecordListOffset, RecordEntry::Size * (n + 1 + marks)));
}

Bytes BuildDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                       const RecordProgress& progress) {
    MemoryDatabaseSink whole;
    // Room for what even poorly compressible text gives (random bytes grow by a quarter), so the
    // buffer is never copied into a larger one; pages never written cost no memory.
    const std::size_t length = text.size();
    whole.db.reserve(120 + 8 * docTextRecordCount(length) + (options.compress ? length + length / 4 + 64 : length) +
                     28 * options.bookmarks.size());
    WriteDocDatabase(text, title, options, whole, progress);
    return std::move(whole.db);
}

} // namespace folidex
