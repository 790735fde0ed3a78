#pragma once
// A file changed in place (a database header edited field by field), held under an exclusive lock
// for as long as the object lives, so that two of our processes that read, change and write back
// parts of one file take turns and neither loses the other's change. The lock is advisory: it keeps
// our own writers in order, not other programs.
//
// Only a regular file that this user may write opens: a directory, device, FIFO or socket, a file
// whose permissions make it read-only for the user (also for the superuser) and a missing file are
// refused with an Error naming the file.
#include "core/Bytes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

class LockedFile {
public:
    static constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

    // Opens path for reading and writing and waits for the lock: up to wait (zero: not at all;
    // kWaitForever: as long as it takes). When another holder keeps it past the wait, throws Error
    // naming the file ("... another program is changing it").
    explicit LockedFile(std::string path, std::chrono::milliseconds wait = std::chrono::seconds(10));
    ~LockedFile(); // releases the lock
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    const std::string& path() const { return m_path; }
    // The size now (a locked file is changed by no other writer of ours).
    std::uint64_t size() const;
    // Up to n bytes at offset: fewer only where the file ends.
    Bytes read(std::uint64_t offset, std::size_t n) const;
    // Writes bytes at offset, in place.
    void write(std::uint64_t offset, std::string_view bytes);

private:
    std::string m_path;
    std::intptr_t m_handle = -1;
};

} // namespace folidex
