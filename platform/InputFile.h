#pragma once
// Reading a file in bounded pieces: a header without reading the file, records at their offsets, or
// the whole file in chunks whose memory does not grow with the file.
//
// Only regular files open: a directory, device, FIFO or socket is refused with an Error that names
// the file and says what it is, and opening never waits on a FIFO or touches a device. Every read is
// bounded by the size the file had when it was opened, so a file that grows while it is read is read
// as it was; one that shrinks is reported (Error naming the file), never read past its end.
#include "core/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

class OutputFile;

class InputFile {
public:
    explicit InputFile(std::string path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return m_path; }
    // The size when the file was opened; no read goes past it.
    std::uint64_t size() const { return m_size; }

    // Up to n bytes at offset: fewer only where size() ends (none at or past it).
    Bytes read(std::uint64_t offset, std::size_t n) const;
    // The same into out (room for n bytes); returns how many bytes were read.
    std::size_t readInto(std::uint64_t offset, char* out, std::size_t n) const;
    // All size() bytes. Throws Error naming the file when it has shrunk, or when there is not
    // memory enough to hold it.
    Bytes readAll() const;

private:
    friend class OutputFile; // copies from the descriptor in the system where it can
    static void closeHandle(std::intptr_t handle) noexcept;
    // Asks the system for large pages under a large buffer before its first touch, where it has them:
    // a fault per 4 KB page costs more than the bytes' copy (several times more in a virtual machine),
    // one per 2 MB page does not. Only advice: nothing fails.
    static void adviseLargePages(char* data, std::size_t size) noexcept;
    std::string m_path;
    std::intptr_t m_handle = -1;
    std::uint64_t m_size = 0;
};

// Streams through [offset, offset + length) of a file (clipped to its size) in chunks read into one
// reused buffer:
//     ChunkReader chunks(file);
//     for (std::string_view c = chunks.next(); !c.empty(); c = chunks.next()) ...
class ChunkReader {
public:
    static constexpr std::size_t kDefaultChunk = 1 << 20;

    explicit ChunkReader(const InputFile& file, std::uint64_t offset = 0, std::uint64_t length = UINT64_MAX,
                         std::size_t chunkSize = kDefaultChunk);

    // The next chunk (at most chunkSize bytes), valid until the next call; empty at the end. Throws
    // Error naming the file when it ends before the range does.
    std::string_view next();
    std::uint64_t position() const { return m_offset; }

private:
    const InputFile& m_file;
    std::uint64_t m_offset;
    std::uint64_t m_end;
    Bytes m_buffer;
};

} // namespace folidex
