#pragma once
// Lays out a DOC e-book (type "TEXt", creator "REAd"): header, record list, 18 filler bytes,
// the DocHeader as record 0, then the text cut into 4096-byte records, compressed or plain.
// A text of L bytes gives n = L div 4096 + 1 text records, so a length that is a multiple of 4096
// (the empty text included) ends with an empty record. Bookmarks follow the text records, one
// 20-byte record each: a name of at most 15 bytes zero-padded to 16, and the big-endian offset of its
// place in the uncompressed text. The DocHeader's text record count stays n.
#include "core/Book.h"
#include "core/Bytes.h"
#include "core/DocCodec.h"
#include "core/DocCompressor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace folidex {

class PalmDatabaseView;

struct DocBookOptions {
    bool compress = true;
    bool backup = true;       // attribute 0x0008 "Backup While HotSync"
    std::int32_t runDate = 0; // creation and modification date
    DocCompression encoder{}; // the records' encoder: DocCompression::Standard unless chosen
    unsigned threads = 0;     // threads compressing the records, the calling one included; 0: one per processor
    // Written as bookmark records after the text records, in this order: names in the text's code
    // page, cut to kDocBookmarkNameMax bytes (the caller cuts them on a character boundary), offsets
    // into the text. Those the record count cannot hold any more are left out.
    std::vector<Bookmark> bookmarks = {};
};

constexpr std::size_t kDocBookmarkRecordSize = 20;
constexpr std::size_t kDocBookmarkNameMax = 15;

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

// The record of one bookmark: the name's first 15 bytes, zero bytes up to 16, the offset big-endian.
Bytes docBookmarkRecord(std::string_view name, std::uint32_t offset);

// How many records after record 0 hold a DOC e-book's text: the DocHeader's text record count when
// it is plausible (1 to the database's records - 1), else every record after record 0. Books of
// other makers keep bookmarks and notes in the records after their text.
std::size_t docTextRecords(const PalmDatabaseView& db);
// The same from the database's record count and the count its DocHeader gives.
std::size_t docTextRecords(std::size_t recordCount, std::size_t headerCount);

// The bookmark records of a DOC e-book: the 20-byte records after its text records, in record order,
// each name up to its first zero byte.
std::vector<Bookmark> readDocBookmarks(const PalmDatabaseView& db);
// The bookmark one such record holds; nullopt for a record of another size.
std::optional<Bookmark> docBookmark(std::string_view record);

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

// The whole database in memory.
struct MemoryDatabaseSink final : DocDatabaseSink {
    Bytes db;
    void write(std::string_view bytes) override { db.append(bytes); }
    void overwrite(std::size_t offset, std::string_view bytes) override { db.replace(offset, bytes.size(), bytes); }
};

// The same book as BuildDocDatabase, handed to sink as it is made, so that no copy of the whole
// book is held beside the text. The same errors, thrown before anything is written.
void WriteDocDatabase(std::string_view text, std::string_view title, const DocBookOptions& options,
                      DocDatabaseSink& sink, const RecordProgress& progress = {});

// Reading a DOC e-book's text. DecodeDocBook turns the text records of a whole database file back
// into one text, with DecodeDocRecord, and accepts any bytes:
// - the text records are decoded, in list order: as many records after record 0 as the DocHeader's
//   text record count says when that count is plausible (docTextRecords), else every record after
//   record 0 that the header's count names; a record runs from its entry's offset to the next
//   entry's offset (the last one, and one whose next entry the file cuts off, to the end of the
//   file), cut to the file's end; an end at or before the start gives no text;
// - a token that starts before its record's end takes its further bytes from beyond that end;
// - a pair copies from the end of the whole text, also across records; a byte before the start of
//   the text (or at distance 0) is a zero byte;
// - a token cut short by the end of the file ends the text;
// - decoding stops at the start of a record, or of a further kDecodeYieldBytes of one, once the text
//   holds 16 bytes per byte of the file plus 64 KiB (so it ends at most 5 * kDecodeYieldBytes + 10
//   beyond that). Honest files never get near it (a token of two bytes makes at most ten); only
//   records that overlap again and again do, which would otherwise let a small file claim gigabytes.
//
// The streaming form decodes the same text from a file read in views through DocFileBytes and hands
// it to a DocTextSink in pieces; its memory does not grow with the file. It may decode the records
// on several threads: each chunk of records is decoded without the text before it, and a record
// whose pairs reached into that text (books of some makers do) is decoded again, in order, once the
// text before it is known.

// The decoder's hook for letting other work run during a long decode. Nominally the decoder
// yields once at the start of each record and once after each token; to keep that cheap it batches
// them: yield(n) stands for the n nominal yields passed since the previous call. It is called at the
// start of each record, after every stretch of at most kDecodeYieldBytes bytes of a long record, and
// once at the end for the last tokens, so the n of all calls add up to the records plus the tokens.
// It is called on the thread that called the decoder; decoding on several threads, it is called
// with the records and tokens of the chunks written since its last call (at least once a chunk of
// 32 records while that thread waits or writes). A null hook costs nothing.
class DecodeYield {
public:
    virtual ~DecodeYield() = default;
    virtual void yield(std::size_t n) = 0;
};

constexpr std::size_t kDecodeYieldBytes = 64 * 1024;

// Decodes the text records of the database in file, in list order.
Bytes DecodeDocBook(std::string_view file, DecodeYield* hook = nullptr);

// A database's bytes as the streaming decoder reads them.
class DocFileBytes {
public:
    virtual ~DocFileBytes() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes from offset on: at least min(n, size() - offset) of them (more are welcome), none at or
    // past size(). Valid until the next call. May throw; the decoder lets it pass.
    virtual std::string_view at(std::uint64_t offset, std::size_t n) = 0;
    // Copies min(n, size() - offset) bytes from offset on to `to`. Called from several threads at
    // once, also while at() is used. May throw; the decoder lets it pass.
    virtual void copy(std::uint64_t offset, std::size_t n, char* to) const = 0;
};

// Where the streaming decoder puts the text, one piece after the other.
class DocTextSink {
public:
    virtual ~DocTextSink() = default;
    // The next bytes of the text, valid during the call. May throw; the decoder lets it pass.
    virtual void write(std::string_view text) = 0;
};

constexpr std::size_t kDocTextPiece = 128 * 1024;

// The text that DecodeDocBook gives for the whole file, handed to sink in pieces of at least piece
// bytes (the last one shorter). The records are decoded on up to `threads` threads counting the
// calling one (0: one per processor); on one, the hook and the sink are called as by the whole form,
// on the calling thread; on several, the sink is called by the thread that decoded the piece, one
// call at a time and in order, and the hook by the calling thread (see DecodeYield). An exception
// from either stops the other threads and leaves once they are joined.
void DecodeDocBook(DocFileBytes& file, DocTextSink& sink, DecodeYield* hook = nullptr,
                   std::size_t piece = kDocTextPiece, unsigned threads = 1);

} // namespace folidex
