#include "core/DocCompressor.h"

#include "core/Bytes.h"
#include "core/DocCodec.h"

#include <algorithm>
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
// Fewer records are compressed on the calling thread alone; starting a thread would take as long.
constexpr std::size_t kParallelFrom = 8;
// Compressed chunks per thread that may wait for their turn.
constexpr std::size_t kSlotsPerThread = 2;
// Past this, reading the source and writing the book take longer than compressing it.
constexpr unsigned kMaxThreads = 16;

std::string_view recordText(std::string_view text, std::size_t k) {
    return text.substr(kDocRecordSize * (k - 1), kDocRecordSize);
}

// Threads take chunks in order, each into its own slot of a ring; the calling thread hands the
// chunks to the sink in order and frees their slots. A chunk is taken only when its slot is free,
// so the threads stay at most a ring ahead of the sink.
class Pool {
public:
    Pool(std::string_view text, std::size_t records, unsigned threads)
        : m_text(text), m_records(records),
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

    void run(const CompressedRecordSink& sink) {
        for (std::size_t chunk = 0; chunk < m_chunks; ++chunk) {
            Slot& slot = slotOf(chunk);
            {
                std::unique_lock lock(m_mutex);
                // Rather than wait, the calling thread compresses a chunk nobody has taken.
                while (!slot.ready) {
                    if (!compressNextChunk(lock))
                        m_chunkDone.wait(lock);
                }
            }
            if (slot.error)
                std::rethrow_exception(slot.error);
            std::size_t from = 0;
            for (std::size_t i = 0; i < slot.ends.size(); ++i) {
                sink(chunk * m_chunkRecords + i + 1, std::string_view(slot.code).substr(from, slot.ends[i] - from));
                from = slot.ends[i];
            }
            {
                const std::lock_guard lock(m_mutex);
                slot.ready = false;
                ++m_handedOver;
            }
            m_slotFreed.notify_one();
        }
    }

private:
    struct Slot {
        Bytes code;                    // the chunk's records compressed, one after the other
        std::vector<std::size_t> ends; // where each record's code ends
        std::exception_ptr error;
        bool ready = false;
    };

    Slot& slotOf(std::size_t chunk) { return m_slots[chunk % m_slots.size()]; }

    // Takes the next chunk nobody has taken, when its slot is free, and compresses it with the lock
    // released. False when there is none to take.
    bool compressNextChunk(std::unique_lock<std::mutex>& lock) {
        if (m_claimed == m_chunks || m_claimed == m_handedOver + m_slots.size())
            return false;
        const std::size_t chunk = m_claimed++;
        lock.unlock();
        compress(chunk);
        lock.lock();
        return true;
    }

    // Without the lock: the slot is this thread's until it is marked ready.
    void compress(std::size_t chunk) {
        Slot& slot = slotOf(chunk);
        slot.code.clear();
        slot.ends.clear();
        slot.error = nullptr;
        try {
            const std::size_t first = chunk * m_chunkRecords + 1;
            const std::size_t last = std::min(first + m_chunkRecords - 1, m_records);
            for (std::size_t k = first; k <= last; ++k) {
                EncodeDocRecord(recordText(m_text, k), slot.code);
                slot.ends.push_back(slot.code.size());
            }
        } catch (...) {
            slot.error = std::current_exception();
        }
        {
            const std::lock_guard lock(m_mutex);
            slot.ready = true;
        }
        m_chunkDone.notify_one();
    }

    void work() {
        std::unique_lock lock(m_mutex);
        while (!m_stopped && m_claimed < m_chunks) {
            if (!compressNextChunk(lock))
                m_slotFreed.wait(lock);
        }
    }

    const std::string_view m_text;
    const std::size_t m_records;
    const std::size_t m_chunkRecords;
    const std::size_t m_chunks;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_chunkDone; // the calling thread waits for the next chunk in order
    std::condition_variable m_slotFreed; // workers wait for room to work ahead
    std::size_t m_claimed = 0;
    std::size_t m_handedOver = 0;
    bool m_stopped = false;
    std::vector<std::thread> m_workers;
};

} // namespace

void CompressDocRecords(std::string_view text, std::size_t n, unsigned threads, const CompressedRecordSink& sink) {
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, kMaxThreads);
    if (threads == 1 || n < kParallelFrom) {
        Bytes code;
        for (std::size_t k = 1; k <= n; ++k) {
            code.clear();
            EncodeDocRecord(recordText(text, k), code);
            sink(k, code);
        }
        return;
    }
    Pool pool(text, n, threads);
    pool.run(sink);
}

} // namespace folidex
