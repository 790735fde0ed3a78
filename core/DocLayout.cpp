#include "core/DocLayout.h"

#include "core/DocCompressor.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"

#include <string>
#include <utility>

namespace folidex {

void checkDocTextLength(std::size_t textLength) {
    if (docTextRecordCount(textLength) + 1 > kDocMaxRecords)
        throw Error("the text is too long for one e-book (at most " + std::to_string(kDocMaxTextLength) + " bytes)");
}

void WriteDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                      DocDatabaseSink& sink, const RecordProgress& progress) {
    const std::size_t length = text.size();
    checkDocTextLength(length);
    const std::size_t n = docTextRecordCount(length);

    DatabaseHeader h;
    h.setTitle(title.substr(0, 32));
    h.attributes = options.backup ? AttrBackup : 0;
    h.creationDate = options.runDate;
    h.modificationDate = options.runDate;
    h.type = DatabaseHeader::code("TEXt");
    h.creator = DatabaseHeader::code("REAd");
    h.recordCount = static_cast<std::uint16_t>(n + 1);

    const std::size_t record0 = 104 + 8 * n;
    const std::size_t record1 = 120 + 8 * n;

    // Everything up to record 1; the entries of compressed records are filled in as they come.
    Bytes head;
    head.reserve(record1);
    appendHeader(head, h);
    appendRecordEntry(head, {static_cast<std::uint32_t>(record0), kDocRecordAttributes, kDocFirstUniqueId});
    for (std::size_t k = 1; k <= n; ++k)
        appendRecordEntry(head, {static_cast<std::uint32_t>(options.compress ? 0 : record1 + 4096 * (k - 1)),
                                 kDocRecordAttributes, static_cast<std::uint32_t>(kDocFirstUniqueId + k)});
    head.append(kDocFiller);
    DocHeader doc;
    doc.compression = options.compress ? 2 : 1;
    doc.textLength = static_cast<std::uint32_t>(length);
    doc.recordCount = static_cast<std::uint16_t>(n);
    appendDocHeader(head, doc);
    sink.write(head);

    if (!options.compress) {
        sink.write(text);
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
    sink.overwrite(kRecordListOffset, std::string_view(head).substr(kRecordListOffset, RecordEntry::Size * (n + 1)));
}

Bytes BuildDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                       const RecordProgress& progress) {
    struct Whole : DocDatabaseSink {
        Bytes db;
        void write(std::string_view bytes) override { db.append(bytes); }
        void overwrite(std::size_t offset, std::string_view bytes) override { db.replace(offset, bytes.size(), bytes); }
    } whole;
    // Room for what even poorly compressible text gives (random bytes grow by a quarter), so the
    // buffer is never copied into a larger one; pages never written cost no memory.
    const std::size_t length = text.size();
    whole.db.reserve(120 + 8 * docTextRecordCount(length) + (options.compress ? length + length / 4 + 64 : length));
    WriteDocDatabase(text, title, options, whole, progress);
    return std::move(whole.db);
}

} // namespace folidex
