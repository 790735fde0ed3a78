// The walk over a DOC e-book's text records (DecodeDocBook in DocLayout.h): the record list read
// once, each record decoded by DecodeDocRecord in stretches, the text whole or handed over in pieces,
// and records decoded on several threads where the book lets them be.
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace folidex {

namespace {

constexpr std::size_t kMaxDistance = 2047;

std::uint32_t readU32(const char* p) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::size_t readU16(std::string_view field) {
    return field.size() < 2 ? 0
                            : static_cast<std::size_t>(static_cast<std::uint8_t>(field[0])) << 8 |
                                  static_cast<std::uint8_t>(field[1]);
}

// What the walk needs of the header and the record list.
struct TextRecords {
    std::uint64_t size = 0; // of the file
    std::vector<std::uint64_t> offsets;
    std::size_t count = 0; // records in the header's count
    std::size_t last = 0;  // the last text record; 0: no text
    std::uint64_t limit = 0;
    std::uint64_t expected = 0; // the text length record 0 gives, a hint only

    std::uint64_t end(std::size_t i) const { return i + 1 < count ? offsets[i + 1] : size; }
};

TextRecords readTextRecords(DocFileBytes& file) {
    TextRecords r;
    r.size = file.size();
    if (r.size < kRecordListOffset)
        return r;
    r.count = readU16(file.at(76, 2));
    if (r.count <= 1)
        return r;
    // A record whose entry the file cuts off starts at the end of the file: it has no bytes.
    r.offsets.assign(r.count, r.size);
    const std::string_view list = file.at(kRecordListOffset, 8 * r.count);
    for (std::size_t i = 0; i < r.count && 8 * i + 4 <= list.size(); ++i)
        r.offsets[i] = std::min<std::uint64_t>(readU32(list.data() + 8 * i), r.size);
    r.limit = 16 * r.size + 64 * 1024;
    // Only the records the DocHeader counts as text, when its count is plausible: other makers keep
    // bookmarks and notes in the records after the text.
    const std::size_t headerCount = r.offsets[0] + 10 <= r.size ? readU16(file.at(r.offsets[0] + 8, 2)) : 0;
    r.last = docTextRecords(r.count, headerCount);
    r.expected = 2 * r.size;
    if (r.offsets[0] + 8 <= r.size)
        r.expected = readU32(file.at(r.offsets[0] + 4, 4).data());
    return r;
}

// The text as it is made. Whole, it only grows; streamed, what the decoder has made is handed to
// the sink once it reaches a piece, and only the last 2048 bytes stay, as much as a pair reaches back.
class TextBuffer {
public:
    TextBuffer(DocTextSink* sink, std::size_t piece) : m_sink(sink), m_piece(std::max<std::size_t>(piece, 1)) {
        // Streamed, the buffer never holds more than the history, a piece and what one stretch adds:
        // taken once, so that its pages are touched once.
        if (m_sink)
            m_text.reserve(kMaxDistance + 1 + m_piece + DocDecodedBound(kDecodeYieldBytes) + kDocDecodeSlack);
    }

    // Room for `more` further bytes and the decoder's slack.
    void reserve(std::size_t more) {
        if (m_sink && m_used - m_kept >= m_piece) {
            m_sink->write(std::string_view(m_text.data() + m_kept, m_used - m_kept));
            m_handedOver += m_used - m_kept;
            const std::size_t keep = std::min(m_used, kMaxDistance + 1);
            std::memmove(m_text.data(), m_text.data() + m_used - keep, keep);
            m_used = m_kept = keep;
        }
        const std::size_t need = m_used + more + kDocDecodeSlack;
        if (need > m_text.size())
            m_text.resize(std::max(need, m_sink ? need : m_text.size() * 2));
    }
    char* data() { return m_text.data(); }
    std::size_t used() const { return m_used; }
    std::size_t capacity() const { return m_text.size(); }
    void grow(std::size_t n) { m_used += n; }
    // All the text made so far, handed over or not.
    std::uint64_t produced() const { return m_handedOver + m_used - m_kept; }
    Bytes finish() {
        m_text.resize(m_used);
        return std::move(m_text);
    }
    void flush() {
        if (m_used > m_kept)
            m_sink->write(std::string_view(m_text.data() + m_kept, m_used - m_kept));
    }

private:
    Bytes m_text;
    DocTextSink* m_sink;
    std::size_t m_piece;
    std::size_t m_used = 0;
    std::size_t m_kept = 0; // bytes at the start already handed over, kept for the pairs
    std::uint64_t m_handedOver = 0;
};

// The records one after the other on the calling thread. Each stretch of a record is decoded from
// one view of the file that holds it and the lookahead after it (less only where the file ends), so
// the tokens of its last bytes find their further bytes in it.
void decodeSerially(DocFileBytes& file, const TextRecords& records, TextBuffer& buffer, DecodeYield* hook) {
    std::size_t tokens = 0; // since the last call of the hook
    bool ended = false;     // a token cut short by the end of the file ends the text
    for (std::size_t i = 1; i <= records.last && !ended; ++i) {
        if (hook) {
            hook->yield(1 + tokens);
            tokens = 0;
        }
        std::uint64_t pos = records.offsets[i];
        const std::uint64_t end = records.end(i);
        while (pos < end && !ended) {
            if (buffer.produced() >= records.limit) {
                ended = true;
                break;
            }
            const auto stretch = static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, kDecodeYieldBytes));
            buffer.reserve(DocDecodedBound(stretch));
            const std::string_view view = file.at(pos, stretch + kDocDecodeLookahead);
            const DocDecoded r =
                DecodeDocRecord(view, stretch, buffer.data(), buffer.used(), buffer.capacity(), hook != nullptr);
            buffer.grow(r.written);
            tokens += r.tokens;
            ended = r.cut;
            pos += r.read;
            if (hook && pos < end && !ended) {
                hook->yield(tokens);
                tokens = 0;
            }
        }
    }
    if (hook && tokens)
        hook->yield(tokens);
}

class WholeFile : public DocFileBytes {
public:
    explicit WholeFile(std::string_view file) : m_file(file) {}
    std::uint64_t size() const override { return m_file.size(); }
    std::string_view at(std::uint64_t offset, std::size_t) override {
        return offset < m_file.size() ? m_file.substr(static_cast<std::size_t>(offset)) : std::string_view();
    }
    void copy(std::uint64_t offset, std::size_t n, char* to) const override {
        if (offset < m_file.size())
            m_file.copy(to, n, static_cast<std::size_t>(offset));
    }

private:
    std::string_view m_file;
};

// A chunk of records is what one thread decodes in one go, and the text of one is handed over at
// once: long enough that handing it over costs nothing next to decoding it.
constexpr std::size_t kChunkRecords = 32;
// Fewer records are decoded on the calling thread alone.
constexpr std::size_t kParallelFrom = 2 * kChunkRecords;
// Past this, writing the text takes longer than decoding it.
constexpr unsigned kMaxThreads = 8;

// The records of a chunk decoded one after the other into one text, the first without the text
// before it; the input is the file's bytes from the first record's start to the last one's end and
// the lookahead.
struct DecodedChunk {
    // Left unfilled until written, so that only the pages used are ever touched.
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        void reserve(std::size_t n) {
            if (n > size) {
                bytes.reset(new char[n]);
                size = n;
            }
        }
    };
    Buffer input;
    std::size_t inputSize = 0;
    Buffer text;
    struct Record {
        std::size_t end = 0;    // in text
        std::size_t tokens = 0; // for the hook
        std::size_t reach = 0;  // how far its pairs reached before its own text
        bool cut = false;
    };
    std::vector<Record> records;

    std::string_view inputView() const { return {input.bytes.get(), inputSize}; }
    std::string_view textView() const { return {text.bytes.get(), records.empty() ? 0 : records.back().end}; }
};

// Records on several threads: only for books whose text records lie in order and are each one
// stretch long, so that each decodes as the serial walk would, and whose text cannot reach the limit.
bool decodableInParallel(const TextRecords& r) {
    if (r.last < kParallelFrom)
        return false;
    std::uint64_t bytes = 0;
    for (std::size_t i = 1; i <= r.last; ++i) {
        if (r.offsets[i] > r.end(i) || r.end(i) - r.offsets[i] > kDecodeYieldBytes)
            return false;
        bytes += r.end(i) - r.offsets[i];
    }
    return 5 * bytes + 5 * r.last < r.limit;
}

// Each thread decodes a chunk into a buffer of its own and, when the chunks before it are out,
// hands it over itself: the text is written from the cache of the core that made it (handed over
// by the calling thread, every chunk's lines would move between cores twice, which costs more than
// a third of the decoding). Chunks are taken in order, so the thread whose turn it is never waits
// for a thread that waits for it, and the calling thread takes over a chunk whose thread is late.
// The hook is called on the calling thread only, with the records and tokens of the chunks handed
// over since its last call.
class ParallelDecoder {
public:
    ParallelDecoder(DocFileBytes& file, const TextRecords& records, DocTextSink& sink, DecodeYield* hook,
                    std::size_t piece)
        : m_file(file), m_records(records), m_sink(sink), m_hook(hook), m_piece(std::max<std::size_t>(piece, 1)),
          m_chunks((records.last + kChunkRecords - 1) / kChunkRecords) {}

    void run(unsigned threads) {
        m_claimedAt.resize(threads + 1);
        std::vector<std::thread> workers;
        try {
            for (unsigned i = 1; i < threads && i < m_chunks; ++i)
                workers.emplace_back([this] { work(false); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and the calling thread do the work.
        }
        work(true);
        for (std::thread& t : workers)
            t.join();
        if (m_error)
            std::rethrow_exception(m_error);
        if (m_hook && m_yields)
            m_hook->yield(m_yields);
        if (!m_pending.empty())
            m_sink.write(m_pending);
    }

private:
    std::size_t firstRecord(std::size_t chunk) const { return 1 + chunk * kChunkRecords; }
    std::size_t lastRecord(std::size_t chunk) const {
        return std::min(firstRecord(chunk) + kChunkRecords - 1, m_records.last);
    }

    // Takes chunks in order until there are none or the work stops; the calling thread also calls
    // the hook. An error stops every thread; the first one is kept for run().
    void work(bool calling) {
        DecodedChunk chunk;
        DecodedChunk spare; // for a chunk the calling thread takes over
        std::unique_lock lock(m_mutex);
        try {
            while (!m_stopped && m_claimed < m_chunks) {
                const std::size_t k = m_claimed++;
                claimedAt(k) = std::chrono::steady_clock::now();
                lock.unlock();
                const auto start = std::chrono::steady_clock::now();
                decodeChunk(k, chunk);
                if (calling)
                    m_chunkTime = std::chrono::steady_clock::now() - start;
                lock.lock();
                waitForTurn(k, calling, spare, lock);
                if (m_stopped)
                    break;
                if (m_turn == k) { // else the calling thread did it meanwhile
                    m_handing = true;
                    handOverTurn(k, chunk, calling, lock);
                }
            }
            // The calling thread stays until every chunk is out, for the hook.
            if (calling)
                waitForTurn(m_chunks, calling, spare, lock);
        } catch (...) {
            if (!lock.owns_lock())
                lock.lock();
            if (!m_error)
                m_error = std::current_exception();
            m_stopped = true;
            m_turnPassed.notify_all();
        }
    }

    // Waits, the lock held, until chunk k's turn has come and nobody hands a chunk over, or the
    // turn has passed it. Meanwhile the calling thread calls the hook, and when the chunk whose turn
    // it is has not come four chunks' time after its thread took it (that thread may not run for
    // milliseconds on a busy machine), decodes it itself and hands it over; the late copy is then
    // dropped.
    void waitForTurn(std::size_t k, bool calling, DecodedChunk& spare, std::unique_lock<std::mutex>& lock) {
        while (!m_stopped && (m_turn < k || m_handing)) {
            if (!calling) {
                m_turnPassed.wait(lock);
                continue;
            }
            yieldUnlocked(lock);
            if (m_stopped || !(m_turn < k || m_handing))
                break;
            if (m_handing) {
                m_turnPassed.wait(lock);
                continue;
            }
            const auto due = claimedAt(m_turn) + 4 * m_chunkTime;
            if (std::chrono::steady_clock::now() < due) {
                m_turnPassed.wait_until(lock, due);
                continue;
            }
            const std::size_t next = m_turn;
            m_handing = true;
            lock.unlock();
            decodeChunk(next, spare);
            lock.lock();
            handOverTurn(next, spare, calling, lock);
        }
    }

    // When chunk k, taken and not yet handed over, was taken: no more chunks than threads are.
    std::chrono::steady_clock::time_point& claimedAt(std::size_t k) { return m_claimedAt[k % m_claimedAt.size()]; }

    // Hands chunk k over, its turn taken (m_handing set), with the lock released meanwhile.
    void handOverTurn(std::size_t k, const DecodedChunk& done, bool calling, std::unique_lock<std::mutex>& lock) {
        lock.unlock();
        handOver(k, done);
        lock.lock();
        m_handing = false;
        ++m_turn;
        m_turnPassed.notify_all();
        if (calling)
            yieldUnlocked(lock);
    }

    // The hook's nominal yields of the chunks handed over since its last call, with the lock
    // released around the call.
    void yieldUnlocked(std::unique_lock<std::mutex>& lock) {
        if (!m_hook || m_yields == 0)
            return;
        const std::size_t n = std::exchange(m_yields, 0);
        lock.unlock();
        try {
            m_hook->yield(n);
        } catch (...) {
            lock.lock();
            throw;
        }
        lock.lock();
    }

    void decodeChunk(std::size_t chunk, DecodedChunk& into) const {
        const std::size_t first = firstRecord(chunk);
        const std::size_t last = lastRecord(chunk);
        const std::uint64_t start = m_records.offsets[first];
        const std::uint64_t stop = std::min(m_records.size, m_records.end(last) + kDocDecodeLookahead);
        into.inputSize = static_cast<std::size_t>(stop - start);
        into.input.reserve(into.inputSize);
        m_file.copy(start, into.inputSize, into.input.bytes.get());
        std::size_t bound = 0;
        for (std::size_t i = first; i <= last; ++i)
            bound += DocDecodedBound(static_cast<std::size_t>(m_records.end(i) - m_records.offsets[i]));
        into.text.reserve(bound + kDocDecodeSlack);
        into.records.clear();
        std::size_t made = 0;
        // How far a record's pairs reach before it matters only where they can reach before the
        // chunk, or into a record before it that reached before the chunk and is decoded again;
        // elsewhere the decoder need not look (a pair reaches 2047 bytes back).
        bool reached = false;
        for (std::size_t i = first; i <= last; ++i) {
            const auto at = static_cast<std::size_t>(m_records.offsets[i] - start);
            const auto length = static_cast<std::size_t>(m_records.end(i) - m_records.offsets[i]);
            const DocDecoded r = DecodeDocRecord(into.inputView().substr(at), length, into.text.bytes.get(), made,
                                                 into.text.size, m_hook != nullptr, reached || made < kMaxDistance);
            reached = reached || r.reach > 0;
            made += r.written;
            into.records.push_back({made, r.tokens, r.reach, r.cut});
            if (r.cut)
                break;
        }
    }

    // The chunk's records in order, on the thread whose turn it is: those whose pairs reached into
    // text their decode did not have are decoded again after the text before them.
    void handOver(std::size_t chunk, const DecodedChunk& done) {
        if (m_ended)
            return;
        // Bytes before the record in the chunk's text that are right; the first chunk has the whole
        // text before it, which is none.
        std::size_t right = chunk == 0 ? SIZE_MAX : 0;
        std::size_t from = 0;
        std::size_t kept = 0; // the records' text from here to `from` is right and not yet out
        std::size_t yields = 0;
        const std::size_t first = firstRecord(chunk);
        // Right text goes out in one piece, straight from the chunk: record by record, it would be
        // copied into the pending piece and the history once more.
        auto emitKept = [&] {
            emit(done.textView().substr(kept, from - kept));
            kept = from;
        };
        for (std::size_t k = 0; k < done.records.size(); ++k) {
            const DecodedChunk::Record& record = done.records[k];
            yields += 1 + record.tokens;
            if (record.reach > right) {
                emitKept();
                redecode(done, first, first + k);
                right = 0;
                kept = record.end;
            } else {
                right = right == SIZE_MAX ? right : right + record.end - from;
            }
            from = record.end;
            if (record.cut) {
                m_ended = true;
                break;
            }
        }
        emitKept();
        const std::lock_guard lock(m_mutex);
        m_yields += yields;
    }

    // Record i of the chunk that starts with record first, decoded after the text made so far,
    // whose last bytes the history holds.
    void redecode(const DecodedChunk& done, std::size_t first, std::size_t i) {
        const auto at = static_cast<std::size_t>(m_records.offsets[i] - m_records.offsets[first]);
        const auto length = static_cast<std::size_t>(m_records.end(i) - m_records.offsets[i]);
        Bytes text = m_history;
        const std::size_t before = text.size();
        text.resize(before + DocDecodedBound(length) + kDocDecodeSlack);
        const DocDecoded r = DecodeDocRecord(done.inputView().substr(at), length, text.data(), before, text.size());
        emit(std::string_view(text).substr(before, r.written));
    }

    void emit(std::string_view text) {
        if (text.empty())
            return;
        if (m_pending.empty() && text.size() >= m_piece) {
            m_sink.write(text);
        } else {
            m_pending.append(text);
            if (m_pending.size() >= m_piece) {
                m_sink.write(m_pending);
                m_pending.clear();
            }
        }
        // The history: the last bytes of the text, as far as a pair reaches.
        if (text.size() >= kMaxDistance) {
            m_history.assign(text.substr(text.size() - kMaxDistance));
        } else {
            m_history.append(text);
            if (m_history.size() > kMaxDistance)
                m_history.erase(0, m_history.size() - kMaxDistance);
        }
    }

    DocFileBytes& m_file;
    const TextRecords& m_records;
    DocTextSink& m_sink;
    DecodeYield* m_hook;
    const std::size_t m_piece;
    const std::size_t m_chunks;

    std::mutex m_mutex;
    std::condition_variable m_turnPassed;
    std::size_t m_claimed = 0; // chunks taken
    std::size_t m_turn = 0;    // the chunk to hand over next
    std::size_t m_yields = 0;  // for the hook, from the chunks handed over
    bool m_handing = false;    // a thread hands the chunk whose turn it is over
    bool m_stopped = false;
    std::exception_ptr m_error;

    std::chrono::steady_clock::duration m_chunkTime = std::chrono::milliseconds(1); // the calling thread's last
    std::vector<std::chrono::steady_clock::time_point> m_claimedAt;
    // Only the thread whose turn it is touches these.
    Bytes m_pending;
    Bytes m_history;
    bool m_ended = false;
};

} // namespace

Bytes DecodeDocBook(std::string_view file, DecodeYield* hook) {
    WholeFile whole(file);
    const TextRecords records = readTextRecords(whole);
    TextBuffer buffer(nullptr, 0);
    if (records.last == 0)
        return {};
    // The text length in record 0 is no more than a hint for the first allocation, which is zeroed
    // and so touches every page: for an honest book the text plus what its last stretch may ask for,
    // never more. A lying header costs a regrowth.
    buffer.reserve(static_cast<std::size_t>(
        std::min(records.expected + DocDecodedBound(kDecodeYieldBytes), records.limit + 1024)));
    decodeSerially(whole, records, buffer, hook);
    return buffer.finish();
}

void DecodeDocBook(DocFileBytes& file, DocTextSink& sink, DecodeYield* hook, std::size_t piece, unsigned threads) {
    const TextRecords records = readTextRecords(file);
    if (records.last == 0)
        return;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kMaxThreads);
    if (threads > 1 && decodableInParallel(records)) {
        ParallelDecoder(file, records, sink, hook, piece).run(threads);
        return;
    }
    TextBuffer buffer(&sink, piece);
    decodeSerially(file, records, buffer, hook);
    buffer.flush();
}

} // namespace folidex
