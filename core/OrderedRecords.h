#pragma once
// Records that do not depend on each other, encoded on several threads and handed over in order.
#include "core/Bytes.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace folidex {

// Appends the encoded record k (1..n) to out; called on any of the threads, for each k once or, when
// the calling thread takes over a late record, twice (the later copy is dropped): it must give the
// same bytes every time and change nothing shared.
using RecordEncoder = std::function<void(std::size_t k, Bytes& out)>;
// Receives record k (1..n) encoded.
using EncodedRecordSink = std::function<void(std::size_t k, std::string_view code)>;

// Encodes records 1..n on up to `threads` threads counting the calling thread (0: one per processor,
// at most 8), and calls sink(k, code) for k = 1..n in order, on the calling thread; fewer than
// parallelFrom records are encoded on the calling thread alone. The output is that of the serial
// loop. Memory beyond the output stays bounded: threads work at most a few chunks of records ahead
// of the record the sink waits for. When sink (or an encoding) throws, the other threads stop and
// are joined before the exception leaves.
void encodeRecordsInOrder(std::size_t n, unsigned threads, const RecordEncoder& encode, const EncodedRecordSink& sink,
                          std::size_t parallelFrom = 8);

} // namespace folidex
