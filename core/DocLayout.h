#pragma once
// Lays out a DOC e-book (type "TEXt", creator "REAd"): header, record list, 18 filler bytes,
// the DocHeader as record 0, then the text cut into 4096-byte records, compressed or plain.
// A text of L bytes gives n = L div 4096 + 1 text records, so a length that is a multiple of 4096
// (the empty text included) ends with an empty record.
#include "core/Bytes.h"
#include "core/DocCompressor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace folidex {

struct DocBookOptions {
    bool compress = true;
    bool backup = true;       // attribute 0x0008 "Backup While HotSync"
    std::int32_t runDate = 0; // creation and modification date
    DocCompression encoder{}; // the records' encoder: DocCompression::Standard unless chosen
    unsigned threads = 0;     // threads compressing the records, the calling one included; 0: one per processor
};

// The 18 bytes between the record list and record 0: the maker's contact address.
constexpr std::string_view kDocFiller = "ebooks@folidex.org";
static_assert(kDocFiller.size() == 18);

constexpr std::uint32_t kDocFirstUniqueId = 0x6F8000;
constexpr std::uint8_t kDocRecordAttributes = 0x28;

// The record count is a 16-bit field: record 0 and at most 65534 text records.
constexpr std::size_t kDocMaxRecords = 65535;
constexpr std::size_t kDocMaxTextLength = 4096 * (kDocMaxRecords - 1) - 1;

inline std::size_t docTextRecordCount(std::size_t textLength) {
    return textLength / 4096 + 1;
}

// Throws Error when a text of that length needs more records than the record count can hold: the
// one check of BuildDocDatabase and WriteDocDatabase on the text.
void checkDocTextLength(std::size_t textLength);

// Called once text record k (1..n) is in the book, for k = 1..n in order, on the thread that builds
// the book; n is the number of text records. It may throw to stop the build: the threads that
// compress records are stopped and joined before the exception leaves BuildDocDatabase.
using RecordProgress = std::function<void(std::size_t k, std::size_t n)>;

// The records are compressed on several threads (see DocBookOptions::threads), with the same bytes
// as one thread gives. Throws Error when the text needs more records than the record count can hold.
// title: at most 32 bytes are stored (writers keep it to 31).
Bytes BuildDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                       const RecordProgress& progress = {});

// Where WriteDocDatabase puts the book: appended piece by piece, and the record list, known only
// once every record is compressed, written over its place at the end.
class DocDatabaseSink {
public:
    virtual ~DocDatabaseSink() = default;
    virtual void write(std::string_view bytes) = 0;
    // Overwrites bytes already written.
    virtual void overwrite(std::size_t offset, std::string_view bytes) = 0;
};

// The same book as BuildDocDatabase, handed to sink as it is made, so that no copy of the whole
// book is held beside the text. The same errors, thrown before anything is written.
void WriteDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                      DocDatabaseSink& sink, const RecordProgress& progress = {});

} // namespace folidex
