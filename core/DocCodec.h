#pragma once
// The Palm DOC text codec.
//
// EncodeDocRecord compresses one text record (0..4096 bytes) into the DOC token stream. The encoding
// is fixed, not merely valid: the record is encoded from its last byte towards its first; at each
// position a run of the same byte (3..10 bytes before it) is copied from distance 1, otherwise the
// back-reference of FindDocMatch is taken, otherwise a literal is written (bytes 0x00..0x08 and
// 0x80..0xFF in runs of up to 8 that fill towards the front, a space merged into the plain byte
// after it). Output is at most 2*N bytes; each record refers to no other.
//
// DecodeDocText turns the text records of a whole database file back into one text. It never reads
// outside the file or the text it has produced, always ends (every token advances at least one byte,
// every record ends at the latest at the end of the file) and accepts any bytes:
// - the text records are decoded, in list order: as many records after record 0 as the DocHeader's
//   text record count says when that count is plausible (1 to the header's record count - 1), else
//   every record after record 0 that the header's count names (docTextRecords in DocLayout.h); a record
//   runs from its entry's offset to the next entry's offset (the last one, and one whose next entry
//   the file cuts off, to the end of the file), cut to the file's end; an end at or before the start
//   gives no text;
// - a token that starts before its record's end takes its further bytes from beyond that end;
// - a pair copies from the end of the whole text; a byte it would take from before the start of the
//   text (or with distance 0) is a zero byte;
// - a token cut short by the end of the file is the last one: a literal run keeps the bytes that are
//   there, a pair without its second byte adds nothing;
// - decoding stops at the start of a record, or of a further kDecodeYieldBytes of one, once the text
//   holds 16 bytes per byte of the file plus 64 KiB (so it ends at most 5 * kDecodeYieldBytes + 10
//   beyond that). Honest files never get near it (a token of two bytes makes at most ten); only
//   records that overlap again and again do, which would otherwise let a small file claim gigabytes.
//
// The streaming form decodes the same text from a file read in views through DocFileBytes and hands
// it to a DocTextSink in pieces; its memory does not grow with the file: the record list, one text
// piece and the 2048 bytes a pair may reach back.
//
// Both take SSE2 paths where the compiler offers SSE2; FOLIDEX_CODEC_PORTABLE builds their plain C++
// paths instead, so tests can check those too.
#include "core/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folidex {

struct DocMatch {
    int distance = 0;
    int length = 0;
    bool operator==(const DocMatch&) const = default;
};

constexpr std::size_t kDocRecordSize = 4096;

// The back-reference for the bytes ending at index p (p < b.size()), or none: the longest length L
// (3..10), then the smallest distance D, such that the L bytes ending at b[p] equal the L bytes
// ending at b[p-D], with L <= D <= 2044 (no overlap; distance 2 is never used) and p - D > L (a copy
// never starts at index 0 or 1).
std::optional<DocMatch> FindDocMatch(std::string_view b, std::size_t p);

// Appends the compressed form of record (normally at most 4096 bytes; longer input is encoded by
// the same rules, only slowly) to out.
void EncodeDocRecord(std::string_view record, Bytes& out);
Bytes EncodeDocRecord(std::string_view record);

// Appends the shortest token stream that decodes to record (0..4096 bytes; longer input is encoded
// 4096 bytes at a time) to out: the fewest bytes any tokens give, each back-reference within the
// record (distance 1..2047, length 3..10, overlapping what it stands for where that is shorter),
// a zero byte only inside a literal run, as EncodeDocRecord writes it. Never longer than what
// EncodeDocRecord gives for the same record. Which of several shortest streams is written is fixed
// by the record alone.
void EncodeDocRecordSmallest(std::string_view record, Bytes& out);
Bytes EncodeDocRecordSmallest(std::string_view record);

// The decoder's hook for letting other work run during a long decode. Nominally the decoder
// yields once at the start of each record and once after each token; to keep that cheap it batches
// them: yield(n) stands for the n nominal yields passed since the previous call. It is called at the
// start of each record, after every stretch of at most kDecodeYieldBytes bytes of a long record, and
// once at the end for the last tokens, so the n of all calls add up to the records plus the tokens.
// A null hook costs nothing.
class DecodeYield {
public:
    virtual ~DecodeYield() = default;
    virtual void yield(std::size_t n) = 0;
};

constexpr std::size_t kDecodeYieldBytes = 64 * 1024;

// Decodes the text records of the database in file, in list order.
Bytes DecodeDocText(std::string_view file, DecodeYield* hook = nullptr);

// A database's bytes as the streaming decoder reads them.
class DocFileBytes {
public:
    virtual ~DocFileBytes() = default;
    virtual std::uint64_t size() const = 0;
    // The bytes from offset on: at least min(n, size() - offset) of them (more are welcome), none at or
    // past size(). Valid until the next call. May throw; the decoder lets it pass.
    virtual std::string_view at(std::uint64_t offset, std::size_t n) = 0;
};

// Where the streaming decoder puts the text, one piece after the other.
class DocTextSink {
public:
    virtual ~DocTextSink() = default;
    // The next bytes of the text, valid during the call. May throw; the decoder lets it pass.
    virtual void write(std::string_view text) = 0;
};

constexpr std::size_t kDocTextPiece = 128 * 1024;

// The text that DecodeDocText gives for the whole file, handed to sink in pieces of at least piece
// bytes (the last one shorter), with the same calls of the hook.
void DecodeDocText(DocFileBytes& file, DocTextSink& sink, DecodeYield* hook = nullptr,
                   std::size_t piece = kDocTextPiece);

} // namespace folidex
