#include "core/OrderedRecords.h"

#include "core/OrderedChunks.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace folidex {

namespace {

// A chunk of records is what one thread encodes in one go: long enough that handing it over costs
// nothing next to encoding it, short enough that the sink hears of progress often.
constexpr std::size_t kChunkRecords = 16;
// Encoded chunks per thread that may wait for their turn (about 40 KB each for text): on a busy
// machine the calling thread, which also writes the book, falls behind for milliseconds at a time,
// and with fewer the other threads then stand idle.
constexpr std::size_t kSlotsPerThread = 16;
// Past this, reading the source and writing the book take longer than encoding it.
constexpr unsigned kMaxThreads = 8;

// The records encoded, one after the other, and where each one's code ends.
struct EncodedChunk {
    Bytes code;
    std::vector<std::size_t> ends;
};

} // namespace

void encodeRecordsInOrder(std::size_t n, unsigned threads, const RecordEncoder& encode, const EncodedRecordSink& sink,
                          std::size_t parallelFrom) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kMaxThreads);
    if (threads == 1 || n < parallelFrom) {
        Bytes code;
        for (std::size_t k = 1; k <= n; ++k) {
            code.clear();
            encode(k, code);
            sink(k, code);
        }
        return;
    }
    const std::size_t chunkRecords = std::clamp<std::size_t>(n / (4 * std::size_t{threads}), 1, kChunkRecords);
    const std::size_t chunks = (n + chunkRecords - 1) / chunkRecords;
    OrderedChunks<EncodedChunk> pool(chunks, threads, kSlotsPerThread, [&](std::size_t chunk, EncodedChunk& into) {
        into.code.clear();
        into.ends.clear();
        const std::size_t first = chunk * chunkRecords + 1;
        const std::size_t last = std::min(first + chunkRecords - 1, n);
        for (std::size_t k = first; k <= last; ++k) {
            encode(k, into.code);
            into.ends.push_back(into.code.size());
        }
    });
    pool.run([&](std::size_t chunk, EncodedChunk& done) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < done.ends.size(); ++i) {
            sink(chunk * chunkRecords + i + 1, std::string_view(done.code).substr(from, done.ends[i] - from));
            from = done.ends[i];
        }
    });
}

} // namespace folidex
