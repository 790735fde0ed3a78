#include "core/OrderedRecords.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace folidex {

namespace {

// A chunk of records is what one thread compresses in one go: long enough that handing it over
// costs nothing next to compressing it, short enough that the sink hears of progress often.
constexpr std::size_t kChunkRecords = 16;
// Compressed chunks per thread that may wait for their turn (about 40 KB each for text): on a busy
// machine the calling thread, which also writes the book, falls behind for milliseconds at a time,
// and with fewer the other threads then stand idle.
constexpr std::size_t kSlotsPerThread = 16;
// Past this, reading the source and writing the book take longer than compressing it.
constexpr unsigned kMaxThreads = 8;

// Threads take chunks in order, each into its own slot of a ring, and the calling thread hands the
// chunks to the sink in order. A chunk is taken only when its slot is free and it lies less than a
// ring ahead of the sink, so memory stays bounded. The calling thread never waits long for a chunk
// a thread has taken: on a busy machine that thread may not run for many milliseconds. It takes
// later chunks meanwhile, and when there are none, it waits about two chunks' time and then
// compresses the chunk itself; the late copy is dropped.
class Pool {
public:
    Pool(std::size_t records, unsigned threads, const RecordEncoder& encode)
        : m_records(records), m_encode(encode),
          m_chunkRecords(std::clamp<std::size_t>(records / (4 * std::size_t{threads}), 1, kChunkRecords)),
          m_chunks((records + m_chunkRecords - 1) / m_chunkRecords), m_slots(kSlotsPerThread * threads) {
        const std::size_t workers = std::min<std::size_t>(threads, m_chunks) - 1;
        try {
            for (std::size_t i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and the calling thread do the work.
        }
    }

    ~Pool() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_slotFreed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(const EncodedRecordSink& sink) {
        Chunk own; // a chunk the calling thread compresses for itself
        for (std::size_t chunk = 0; chunk < m_chunks; ++chunk) {
            Slot* slot = &slotOf(chunk);
            {
                std::unique_lock lock(m_mutex);
                for (bool waited = false;;) {
                    if (slot->chunk == chunk && slot->state == Slot::Ready)
                        break;
                    if (m_claimed == chunk) {
                        ++m_claimed;
                        slot = nullptr;
                        break;
                    }
                    if (compressNextChunk(lock))
                        continue;
                    if (waited) {
                        slot->abandoned = true;
                        slot = nullptr;
                        break;
                    }
                    m_chunkReady.wait_for(lock, 2 * m_chunkTime);
                    waited = true;
                }
            }
            if (!slot) {
                const auto start = std::chrono::steady_clock::now();
                compress(chunk, own);
                m_chunkTime = std::chrono::steady_clock::now() - start;
            }
            const Chunk& done = slot ? slot->data : own;
            if (done.error)
                std::rethrow_exception(done.error);
            std::size_t from = 0;
            for (std::size_t i = 0; i < done.ends.size(); ++i) {
                sink(chunk * m_chunkRecords + i + 1, std::string_view(done.code).substr(from, done.ends[i] - from));
                from = done.ends[i];
            }
            {
                const std::lock_guard lock(m_mutex);
                if (slot)
                    slot->state = Slot::Free;
                ++m_handedOver;
            }
            m_slotFreed.notify_one();
        }
    }

private:
    struct Chunk {
        Bytes code;                    // the records compressed, one after the other
        std::vector<std::size_t> ends; // where each record's code ends
        std::exception_ptr error;
    };
    struct Slot {
        enum State { Free, Working, Ready };
        Chunk data;
        std::size_t chunk = 0;
        State state = Free;
        bool abandoned = false; // the calling thread did the chunk itself
    };

    Slot& slotOf(std::size_t chunk) { return m_slots[chunk % m_slots.size()]; }

    // Takes the next chunk, when it lies less than a ring ahead and its slot is free, and compresses
    // it into the slot with the lock released. False when there is none to take.
    bool compressNextChunk(std::unique_lock<std::mutex>& lock) {
        if (m_claimed == m_chunks || m_claimed == m_handedOver + m_slots.size())
            return false;
        Slot& slot = slotOf(m_claimed);
        if (slot.state != Slot::Free)
            return false; // still written by a thread whose copy was dropped
        slot.chunk = m_claimed++;
        slot.state = Slot::Working;
        lock.unlock();
        compress(slot.chunk, slot.data);
        lock.lock();
        if (slot.abandoned) {
            slot.abandoned = false;
            slot.state = Slot::Free;
            m_slotFreed.notify_one();
        } else {
            slot.state = Slot::Ready;
            m_chunkReady.notify_one();
        }
        return true;
    }

    void compress(std::size_t chunk, Chunk& into) const {
        into.code.clear();
        into.ends.clear();
        into.error = nullptr;
        try {
            const std::size_t first = chunk * m_chunkRecords + 1;
            const std::size_t last = std::min(first + m_chunkRecords - 1, m_records);
            for (std::size_t k = first; k <= last; ++k) {
                m_encode(k, into.code);
                into.ends.push_back(into.code.size());
            }
        } catch (...) {
            into.error = std::current_exception();
        }
    }

    void work() {
        std::unique_lock lock(m_mutex);
        while (!m_stopped && m_claimed < m_chunks) {
            if (!compressNextChunk(lock))
                m_slotFreed.wait(lock);
        }
    }

    const std::size_t m_records;
    const RecordEncoder& m_encode;
    const std::size_t m_chunkRecords;
    const std::size_t m_chunks;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_chunkReady; // the calling thread waits for the next chunk in order
    std::condition_variable m_slotFreed;  // workers wait for room to work ahead
    std::size_t m_claimed = 0;
    std::size_t m_handedOver = 0;
    bool m_stopped = false;
    std::chrono::steady_clock::duration m_chunkTime = std::chrono::milliseconds(1); // the calling thread's last
    std::vector<std::thread> m_workers;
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
    Pool pool(n, threads, encode);
    pool.run(sink);
}

} // namespace folidex
