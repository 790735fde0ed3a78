#pragma once
// Byte buffers and big-endian integers, as every Palm database stores them.
//
// A buffer is a std::string of raw bytes: text is kept in the code page of its source, never converted.
// Writers append to a buffer; the reader checks every access against the buffer's end and throws
// FormatError instead of reading outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folidex {

using Bytes = std::string;

inline void appendZeros(Bytes& out, std::size_t n) {
    out.append(n, '\0');
}

// Appends exactly n bytes: the first n bytes of text, zero bytes where the text is shorter.
void appendText(Bytes& out, std::string_view text, std::size_t n);

// Appends value as n big-endian bytes (n = 1..4), its n low-order bytes in two's complement.
void appendBE(Bytes& out, std::int64_t value, int n);

// Overwrites n bytes at offset (which must lie inside out) with value, big-endian.
void putBE(Bytes& out, std::size_t offset, std::int64_t value, int n);

// Bounds-checked big-endian reads from a byte view.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : m_data(data) {}

    std::size_t size() const { return m_data.size(); }
    std::string_view data() const { return m_data; }
    bool has(std::size_t offset, std::size_t n) const { return offset <= m_data.size() && n <= m_data.size() - offset; }

    // Unsigned n-byte value (n = 1..4) at offset; throws FormatError when the bytes are not all there.
    std::uint32_t readBE(std::size_t offset, int n) const;
    std::uint8_t u8(std::size_t offset) const { return static_cast<std::uint8_t>(readBE(offset, 1)); }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(readBE(offset, 2)); }
    std::uint32_t u32(std::size_t offset) const { return readBE(offset, 4); }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(readBE(offset, 4)); }
    // n raw bytes at offset; throws FormatError when they are not all there.
    std::string_view bytes(std::size_t offset, std::size_t n) const;

private:
    std::string_view m_data;
};

} // namespace folidex
