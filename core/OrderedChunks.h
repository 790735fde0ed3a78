#pragma once
// Work on numbered chunks done on several threads and handed over in order, on the calling thread:
// the records of a book compressed, or decoded.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace folidex {

// Threads take chunks in order, each into its own slot of a ring, and the calling thread hands the
// chunks over in order. A chunk is taken only when its slot is free and it lies less than a ring
// ahead of the hand-over, so memory stays bounded. The calling thread never waits long for a chunk
// a thread has taken: on a busy machine that thread may not run for many milliseconds. It takes
// later chunks meanwhile, and when there are none, it waits about two chunks' time and then does the
// chunk itself; the late copy is dropped. When the work or the hand-over throws, the other threads
// stop and are joined before the exception leaves run().
template <class Chunk> class OrderedChunks {
public:
    // work(i, into) fills into for chunk i; it is called on any thread, for each chunk at least once,
    // and must give the same result each time.
    using Work = std::function<void(std::size_t i, Chunk& into)>;
    using HandOver = std::function<void(std::size_t i, Chunk& done)>;

    // threads counts the calling thread; slots: chunks per thread that may wait for their turn.
    OrderedChunks(std::size_t chunks, unsigned threads, std::size_t slotsPerThread, Work job)
        : m_chunks(chunks), m_work(std::move(job)), m_slots(std::max<std::size_t>(1, slotsPerThread * threads)) {
        const std::size_t workers = std::min<std::size_t>(threads, m_chunks) - 1;
        try {
            for (std::size_t i = 0; i < workers; ++i)
                m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and the calling thread do the work.
        }
    }

    ~OrderedChunks() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_slotFreed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    OrderedChunks(const OrderedChunks&) = delete;
    OrderedChunks& operator=(const OrderedChunks&) = delete;

    void run(const HandOver& handOver) {
        Slot own; // a chunk the calling thread does for itself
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
                    if (doNextChunk(lock))
                        continue;
                    if (waited) {
                        slot->abandoned = true;
                        slot = nullptr;
                        break;
                    }
                    m_chunkReady.wait_for(lock, 16 * m_chunkTime);
                    waited = true;
                }
            }
            if (!slot) {
                const auto start = std::chrono::steady_clock::now();
                doChunk(chunk, own);
                m_chunkTime = std::chrono::steady_clock::now() - start;
            }
            Slot& done = slot ? *slot : own;
            if (done.error)
                std::rethrow_exception(done.error);
            handOver(chunk, done.data);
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
    struct Slot {
        enum State { Free, Working, Ready };
        Chunk data;
        std::exception_ptr error;
        std::size_t chunk = 0;
        State state = Free;
        bool abandoned = false; // the calling thread did the chunk itself
    };

    Slot& slotOf(std::size_t chunk) { return m_slots[chunk % m_slots.size()]; }

    // Takes the next chunk, when it lies less than a ring ahead and its slot is free, and does it
    // into the slot with the lock released. False when there is none to take.
    bool doNextChunk(std::unique_lock<std::mutex>& lock) {
        if (m_claimed == m_chunks || m_claimed == m_handedOver + m_slots.size())
            return false;
        Slot& slot = slotOf(m_claimed);
        if (slot.state != Slot::Free)
            return false; // still written by a thread whose copy was dropped
        slot.chunk = m_claimed++;
        slot.state = Slot::Working;
        lock.unlock();
        doChunk(slot.chunk, slot);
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

    void doChunk(std::size_t chunk, Slot& into) const {
        into.error = nullptr;
        try {
            m_work(chunk, into.data);
        } catch (...) {
            into.error = std::current_exception();
        }
    }

    void work() {
        std::unique_lock lock(m_mutex);
        while (!m_stopped && m_claimed < m_chunks) {
            if (!doNextChunk(lock))
                m_slotFreed.wait(lock);
        }
    }

    const std::size_t m_chunks;
    const Work m_work;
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

} // namespace folidex
