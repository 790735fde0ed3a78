#pragma once
// Bytes parked outside memory while a task works, and read back once it knows where they go: an
// unnamed temporary file of the system's temporary folder, gone when the object ends (and with the
// process, however it ends). Every failure throws Error.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace folidex {

class ScratchFile {
public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Appends bytes; returns the offset they start at.
    std::uint64_t append(std::string_view bytes);
    std::uint64_t size() const { return m_size; }
    // Hands [offset, offset + length) to take in pieces, in order.
    void read(std::uint64_t offset, std::uint64_t length, const std::function<void(std::string_view)>& take);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::uint64_t m_size = 0;
};

} // namespace folidex
