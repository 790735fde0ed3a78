#pragma once
// A regular file's bytes in memory without reading them all: the file is mapped read-only, its pages
// read as they are first touched and dropped again by the system when memory is short, so a large
// source costs no more memory than the part in use. Only regular files open (as InputFile: a
// directory, device, FIFO or socket is refused with an Error that names the file and says what it
// is), and the bytes are bounded by the size the file had when it was opened.
//
// A file that becomes shorter while it is mapped never crashes the reader: the missing part reads as
// zero bytes, and checkWhole() then throws an Error that names the file. Call it once the bytes have
// been used, before their result is trusted.
#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

class MappedFile {
public:
    // Throws Error naming the file when it cannot be opened or mapped.
    explicit MappedFile(std::string path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::string& path() const { return m_path; }
    std::string_view bytes() const { return {m_data, m_size}; }
    std::uint64_t size() const { return m_size; }

    // Lets go of the memory of the bytes before offset: they stay readable (read again from the file
    // when touched), but no longer count against this process while they are not in use.
    void release(std::uint64_t offset) const;

    // Throws Error naming the file when it became shorter while it was mapped.
    void checkWhole() const;

private:
    std::string m_path;
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    int m_slot = -1;        // where the mapping is registered for the fault handler (POSIX)
    std::string m_contents; // where the system maps nothing, the bytes read whole
};

} // namespace folidex
