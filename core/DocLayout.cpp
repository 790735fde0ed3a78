#include "core/DocLayout.h"

#include "core/DocCompressor.h"
#include "core/Error.h"
#include "core/PalmDatabase.h"

#include <string>

namespace folidex {

Bytes BuildDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                       const RecordProgress& progress) {
    const std::size_t length = text.size();
    const std::size_t n = docTextRecordCount(length);
    if (n + 1 > kDocMaxRecords)
        throw Error("the text is too long for one e-book (at most " + std::to_string(kDocMaxTextLength) + " bytes)");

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

    Bytes db;
    // Room for what even poorly compressible text gives (random bytes grow by a quarter), so the
    // buffer is never copied into a larger one; pages never written cost no memory.
    db.reserve(record1 + (options.compress ? length + length / 4 + 64 : length));
    appendHeader(db, h);
    appendRecordEntry(db, {static_cast<std::uint32_t>(record0), kDocRecordAttributes, kDocFirstUniqueId});
    if (!options.compress) {
        for (std::size_t k = 1; k <= n; ++k)
            appendRecordEntry(db, {static_cast<std::uint32_t>(record1 + 4096 * (k - 1)), kDocRecordAttributes,
                                   static_cast<std::uint32_t>(kDocFirstUniqueId + k)});
    } else {
        appendZeros(db, 8 * n);
    }
    db.append(kDocFiller);
    DocHeader doc;
    doc.compression = options.compress ? 2 : 1;
    doc.textLength = static_cast<std::uint32_t>(length);
    doc.recordCount = static_cast<std::uint16_t>(n);
    appendDocHeader(db, doc);

    if (!options.compress) {
        db.append(text);
        return db;
    }
    CompressDocRecords(text, n, options.threads, [&](std::size_t k, std::string_view code) {
        putRecordEntry(db, k,
                       {static_cast<std::uint32_t>(db.size()), kDocRecordAttributes,
                        static_cast<std::uint32_t>(kDocFirstUniqueId + k)});
        db.append(code);
        if (progress)
            progress(k, n);
    });
    return db;
}

} // namespace folidex
