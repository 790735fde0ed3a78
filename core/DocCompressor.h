#pragma once
// Compression of a whole text's DOC records on several threads, handed over in order.
#include "core/Choice.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace folidex {

// Which encoder compresses the records: the standard one (EncodeDocRecord, whose bytes are fixed) or
// the one that writes the smallest records the format allows (EncodeDocRecordSmallest), slower.
enum class DocCompression { Standard, Smallest };
template <> struct Choice<DocCompression> {
    static constexpr std::array<ChoiceWord<DocCompression>, 2> words{{
        {DocCompression::Standard, "standard"},
        {DocCompression::Smallest, "best"},
    }};
};
static_assert(choiceWordsInOrder<DocCompression>());

// Receives text record k (1..n) compressed.
using CompressedRecordSink = std::function<void(std::size_t k, std::string_view code)>;

// Compresses the n text records of text (4096-byte slices, the last one shorter or empty) with the
// encoder chosen, on up to `threads` threads counting the calling thread (0: one per processor),
// and calls sink(k, code) for k = 1..n in order, on the calling thread; the codes are exactly those
// of the serial encoder. Memory beyond the output stays bounded: threads work at most a few chunks
// of records ahead of the record the sink waits for. When sink (or the compression) throws, the
// other threads stop and are joined before the exception leaves.
void CompressDocRecords(std::string_view text, std::size_t n, unsigned threads, DocCompression compression,
                        const CompressedRecordSink& sink);

} // namespace folidex
