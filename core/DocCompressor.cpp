#include "core/DocCompressor.h"

#include "core/Bytes.h"
#include "core/DocCodec.h"
#include "core/OrderedChunks.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace folidex {

namespace {

// A chunk of records is what one thread compresses in one go: long enough that handing it over
// costs nothing next to compressing it, short enough that the sink hears of progress often.
constexpr std::size_t kChunkRecords = 16;
// Fewer records are compressed on the calling thread alone; starting a thread would take as long.
constexpr std::size_t kParallelFrom = 8;
// Compressed chunks per thread that may wait for their turn (about 40 KB each for text): on a busy
// machine the calling thread, which also writes the book, falls behind for milliseconds at a time,
// and with fewer the other threads then stand idle.
constexpr std::size_t kSlotsPerThread = 16;
// Past this, reading the source and writing the book take longer than compressing it.
constexpr unsigned kMaxThreads = 8;

std::string_view recordText(std::string_view text, std::size_t k) {
    return text.substr(kDocRecordSize * (k - 1), kDocRecordSize);
}

using RecordEncoder = void (*)(std::string_view record, Bytes& out);

RecordEncoder encoderFor(DocCompression compression) {
    return compression == DocCompression::Smallest ? static_cast<RecordEncoder>(EncodeDocRecordSmallest)
                                                   : static_cast<RecordEncoder>(EncodeDocRecord);
}

// The records compressed, one after the other, and where each one's code ends.
struct CompressedChunk {
    Bytes code;
    std::vector<std::size_t> ends;
};

} // namespace

void CompressDocRecords(std::string_view text, std::size_t n, unsigned threads, DocCompression compression,
                        const CompressedRecordSink& sink) {
    const RecordEncoder encode = encoderFor(compression);
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kMaxThreads);
    if (threads == 1 || n < kParallelFrom) {
        Bytes code;
        for (std::size_t k = 1; k <= n; ++k) {
            code.clear();
            encode(recordText(text, k), code);
            sink(k, code);
        }
        return;
    }
    const std::size_t chunkRecords = std::clamp<std::size_t>(n / (4 * std::size_t{threads}), 1, kChunkRecords);
    const std::size_t chunks = (n + chunkRecords - 1) / chunkRecords;
    OrderedChunks<CompressedChunk> pool(chunks, threads, kSlotsPerThread,
                                        [&](std::size_t chunk, CompressedChunk& into) {
                                            into.code.clear();
                                            into.ends.clear();
                                            const std::size_t first = chunk * chunkRecords + 1;
                                            const std::size_t last = std::min(first + chunkRecords - 1, n);
                                            for (std::size_t k = first; k <= last; ++k) {
                                                encode(recordText(text, k), into.code);
                                                into.ends.push_back(into.code.size());
                                            }
                                        });
    pool.run([&](std::size_t chunk, CompressedChunk& done) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < done.ends.size(); ++i) {
            sink(chunk * chunkRecords + i + 1, std::string_view(done.code).substr(from, done.ends[i] - from));
            from = done.ends[i];
        }
    });
}

} // namespace folidex
