#include "platform/MappedFile.h"

#include "core/Error.h"
#include "platform/posix/PosixSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace folidex {

namespace {

// The mappings the SIGBUS handler knows. A file cut short under its mapping makes a touch past its new
// end a SIGBUS; the handler puts zero pages there instead and notes it, so the reader goes on and the
// owner reports it afterwards.
constexpr int kSlots = 64;
struct Slot {
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> shrunk{false};
};
Slot g_slots[kSlots];
struct sigaction g_previous {};

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (Slot& slot : g_slots) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        const std::size_t length = slot.length.load(std::memory_order_acquire);
        if (start == 0 || at < start || at >= start + length)
            continue;
        // Zero pages from the faulting page to the mapping's end: the file has no bytes there.
        const std::uintptr_t from = at / page * page;
        const int saved = errno;
        if (::mmap(reinterpret_cast<void*>(from), start + length - from, PROT_READ,
                   MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED) {
            slot.shrunk.store(true, std::memory_order_release);
            errno = saved;
            return;
        }
        errno = saved;
        break;
    }
    // Not ours: as it would have been without this handler.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
        return;
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

} // namespace

MappedFile::MappedFile(std::string path) : m_path(std::move(path)) {
    struct stat st {};
    const posix::UniqueFd fd = posix::openRegularFile(m_path, O_RDONLY, st);
    m_size = static_cast<std::size_t>(st.st_size);
    if (m_size == 0)
        return;
    installHandler();
    void* data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (data == MAP_FAILED)
        posix::fail("Cannot read file", m_path, posix::errnoText(errno));
    // Read front to back: the system reads ahead and lets go of what is behind.
    ::madvise(data, m_size, MADV_SEQUENTIAL);
    m_data = static_cast<const char*>(data);
    for (int i = 0; i < kSlots; ++i) {
        std::uintptr_t expected = 0;
        if (g_slots[i].start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(data))) {
            g_slots[i].shrunk.store(false);
            g_slots[i].length.store(m_size, std::memory_order_release);
            m_slot = i;
            return;
        }
    }
    // No slot for the handler: the bytes are read whole instead, safe whatever happens to the file.
    ::munmap(data, m_size);
    m_data = nullptr;
    m_contents.resize(m_size);
    if (posix::preadUpTo(fd.get(), m_contents.data(), m_size, 0) != static_cast<ssize_t>(m_size))
        posix::fail("Cannot read file", m_path, "it became shorter while it was read");
    m_data = m_contents.data();
}

MappedFile::~MappedFile() {
    if (m_slot < 0)
        return;
    g_slots[m_slot].length.store(0, std::memory_order_release);
    g_slots[m_slot].start.store(0, std::memory_order_release);
    ::munmap(const_cast<char*>(m_data), m_size);
}

void MappedFile::release(std::uint64_t offset) const {
    if (m_slot < 0)
        return;
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t whole = std::min<std::uint64_t>(offset, m_size) / page * page;
    if (whole > 0)
        ::madvise(const_cast<char*>(m_data), whole, MADV_DONTNEED);
}

void MappedFile::checkWhole() const {
    if (m_slot >= 0 && g_slots[m_slot].shrunk.load(std::memory_order_acquire))
        posix::fail("Cannot read file", m_path, "it became shorter while it was read");
}

} // namespace folidex
