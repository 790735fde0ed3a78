#pragma once
// Lays out a zTXT book (type "zTXT", creator "GPlm", version 1.44) in random-access mode: record 0
// the 32-byte header; then the text in 8192-byte blocks, each deflated from a full flush of the one
// zlib stream (the zlib header before the first, the checksum after the last), so a reader may start
// at any block once it has read the first; then a record of bookmarks, a record of annotation
// titles and one record for each annotation's text. The header holds the CRC-32 of the text records.
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/DocLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace folidex {

constexpr std::size_t kZtxtBlockSize = 8192;
constexpr std::uint16_t kZtxtVersion = 0x012C;   // 1.44
constexpr std::size_t kZtxtNameMax = 19;         // a bookmark's or annotation's title, before its zero byte
constexpr std::size_t kZtxtAnnotationMax = 4095; // an annotation's text, before its zero byte

// Deflates one block of the text into out, as raw deflate data (no zlib header or checksum): ending
// in a full flush, or, for the last block, in the stream's final block.
using ZtxtDeflater = void (*)(std::string_view block, bool last, Bytes& out);
// zlib at its best level. (platform/SmallestDeflate.h has Zopfli's, smaller and far slower.)
void deflateZtxtBlock(std::string_view block, bool last, Bytes& out);

struct ZtxtBookOptions {
    bool backup = true;       // attribute 0x0008 "Backup While HotSync"
    std::int32_t runDate = 0; // creation and modification date
    unsigned threads = 0;     // threads deflating the blocks, the calling one included; 0: one per processor
    ZtxtDeflater deflate = deflateZtxtBlock;
    // Names and texts in the text's code page, cut to the lengths above (the caller cuts them on a
    // character boundary); offsets into the text. Written in the order of their offsets.
    std::vector<Bookmark> bookmarks = {};
    std::vector<Annotation> annotations = {};
};

// The number of text records of a text of that length: one for each block begun, at least one.
inline std::size_t ztxtTextRecordCount(std::size_t textLength) {
    return textLength == 0 ? 1 : (textLength + kZtxtBlockSize - 1) / kZtxtBlockSize;
}

// Throws Error when the text and its marks need more records than a database holds.
void checkZtxtBook(std::size_t textLength, std::size_t annotations);

// The book handed to sink as it is made (the record list and the header's checksum written over
// their places at the end). Blocks are deflated on several threads with the bytes one thread gives.
// progress is called after each text record. title: at most 32 bytes are stored.
void writeZtxtDatabase(std::string_view text, std::string_view title, const ZtxtBookOptions& options,
                       DocDatabaseSink& sink, const RecordProgress& progress = {});
Bytes buildZtxtDatabase(std::string_view text, std::string_view title, const ZtxtBookOptions& options,
                        const RecordProgress& progress = {});

} // namespace folidex
