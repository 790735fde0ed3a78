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
// DecodeDocRecord decodes the tokens of one record into a buffer the caller sizes, after the text
// that came before it (a pair reaches back into that text, at most 2047 bytes). It never reads
// outside `in` or writes outside `text`, always ends (every token advances at least one byte) and
// accepts any bytes:
// - a token that starts before `end` takes its further bytes from beyond it (in a database: from
//   the next record), up to the end of `in`;
// - a pair copies from the end of the text; a byte it would take from before the start of `text`
//   (or with distance 0) is a zero byte, and how far before the new text a pair reached is told, so
//   that a record decoded without the text before it can be found out and decoded again;
// - a token cut short by the end of `in` is the last one: a literal run keeps the bytes that are
//   there, a pair without its second byte adds nothing.
// The walk over a database's text records (DecodeDocBook) is in DocLayout.h.
//
// As in lz4, each record goes into a buffer the caller sizes, by the bounds stated here:
// DocEncodedBound for the encoders, DocDecodedBound for the decoder.
//
// The encoders and the decoder take SSE2 paths where the compiler offers SSE2, the decoder's hot
// loop is built again for processors with POPCNT, BMI and AVX2, and the smallest encoder settles its
// costs with SSE4.1 there, both chosen when the program starts; FOLIDEX_CODEC_PORTABLE builds their
// plain C++ paths instead, so tests can check those too.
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

// The most bytes either encoder makes of n bytes: no token takes more than two bytes for one byte of
// text. Like a compressor's output bound, for sizing buffers.
constexpr std::size_t DocEncodedBound(std::size_t n) {
    return 2 * n;
}

// Appends the compressed form of record (normally at most 4096 bytes; longer input is encoded by
// the same rules, only slowly) to out.
void EncodeDocRecord(std::string_view record, Bytes& out);
Bytes EncodeDocRecord(std::string_view record);
// The same into a buffer the caller sizes: writes the code at out and returns its size, or writes
// nothing and returns 0 when capacity is less than DocEncodedBound(record.size()).
std::size_t EncodeDocRecord(std::string_view record, char* out, std::size_t capacity);

// Appends the shortest token stream that decodes to record (0..4096 bytes; longer input is encoded
// 4096 bytes at a time) to out: the fewest bytes any tokens give, each back-reference within the
// record (distance 1..2047, length 3..10, overlapping what it stands for where that is shorter),
// a zero byte only inside a literal run, as EncodeDocRecord writes it. Never longer than what
// EncodeDocRecord gives for the same record. Which of several shortest streams is written is fixed
// by the record alone.
void EncodeDocRecordSmallest(std::string_view record, Bytes& out);
Bytes EncodeDocRecordSmallest(std::string_view record);
std::size_t EncodeDocRecordSmallest(std::string_view record, char* out, std::size_t capacity);

// What DecodeDocRecord did.
struct DocDecoded {
    std::size_t read = 0;    // bytes of `in` its tokens took: where the next token starts (may lie past end)
    std::size_t written = 0; // bytes of text it made, at text + produced
    std::size_t tokens = 0;  // tokens it decoded, when asked to count them
    std::size_t reach = 0;   // with findReach: how far before text + produced the furthest pair reached
    bool cut = false;        // the last token was cut short by the end of `in`: the text ends with it
};

// The most text that tokens starting in n bytes can make: five bytes a byte (a pair makes ten), and
// ten for a pair that starts at the last byte. Like a compressor's output bound, for sizing buffers.
constexpr std::size_t DocDecodedBound(std::size_t n) {
    return 5 * n + 5;
}
// Readable bytes after end that let the fast path run to end rather than stop short of it (in a
// database: the next record's first bytes).
constexpr std::size_t kDocDecodeLookahead = 80;
// Bytes the decoder may write past the text it makes (wide copies), within the buffer it is given.
constexpr std::size_t kDocDecodeSlack = 32;

// Decodes the tokens that start in in[0, end) (end <= in.size()) and appends their text at
// text + produced, where text[0, produced) is the text made before. capacity is the size of the
// buffer at text: with at least produced + DocDecodedBound(end) + kDocDecodeSlack every token is
// decoded; with less, only as many as the room is sure to hold (read then tells where to go on).
// countTokens fills DocDecoded::tokens and findReach DocDecoded::reach, each at a small cost.
DocDecoded DecodeDocRecord(std::string_view in, std::size_t end, char* text, std::size_t produced, std::size_t capacity,
                           bool countTokens = false, bool findReach = false);

} // namespace folidex
