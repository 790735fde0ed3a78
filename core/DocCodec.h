#pragma once
// The Palm DOC text codec.
//
// EncodeDocRecord compresses one text record (0..4096 bytes) into the DOC token stream. The encoding
// is fixed, not merely valid: the record is encoded from its last byte towards its first, and the
// back-reference search takes the longest match (3..10 bytes), then the nearest distance (1 or
// 3..2044, never overlapping, never starting at index 0 or 1). Output is at most 2*N bytes.
//
// DecodeDocText turns the text records of a whole database file back into one text. It never reads
// outside the file or the text it has produced, always ends (every token advances at least one byte,
// every record ends at the latest at the end of the file) and accepts any bytes: a pair that points
// before the start of the text yields zero bytes, a token cut short by the end of the file is the
// last one and yields what is there.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/Bytes.h"

namespace folidex {

struct DocMatch {
    int distance = 0;
    int length = 0;
    bool operator==(const DocMatch&) const = default;
};

constexpr std::size_t kDocRecordSize = 4096;

// The back-reference for the bytes ending at index p, or none.
std::optional<DocMatch> FindDocMatch(std::string_view b, std::size_t p);

// Appends the compressed form of record (at most 4096 bytes) to out.
void EncodeDocRecord(std::string_view record, Bytes& out);
Bytes EncodeDocRecord(std::string_view record);

// Called once at the start of each record and after each token. Implementations decide how often
// to do real work; a null hook costs nothing.
class DecodeYield {
public:
    virtual ~DecodeYield() = default;
    virtual void yield() = 0;
};

// Decodes every record after record 0 of the database in file, in list order.
Bytes DecodeDocText(std::string_view file, DecodeYield* hook = nullptr);

} // namespace folidex
