/*
 * Writes fixed-width text and big-endian integers into a byte buffer, and reads them back from a
 * view after a bounds check.
 */
#include "core/Bytes.h"

#include "core/Error.h"

namespace folidex {

void appendText(Bytes& out, std::string_view text, std::size_t n) {
    const std::size_t take = text.size() < n ? text.size() : n;
    out.append(text.data(), take);
    // Adds nothing when the text fills or exceeds the field.
    out.append(n - take, '\0');
}

void appendBE(Bytes& out, std::int64_t value, int n) {
    // Sign extension keeps two's complement: -2 with n = 2 gives FF FE.
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putBE(Bytes& out, std::size_t offset, std::int64_t value, int n) {
    const auto v = static_cast<std::uint64_t>(value);
    for (int i = 0; i < n; ++i)
        out[offset + i] = static_cast<char>((v >> (8 * (n - 1 - i))) & 0xFF);
}

std::uint32_t ByteReader::readBE(std::size_t offset, int n) const {
    if (!has(offset, static_cast<std::size_t>(n)))
        throw FormatError("read past the end of the data");
    std::uint32_t v = 0;
    // Earlier bytes move up: 12 34 gives 0x12, then 0x1234.
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(m_data[offset + i]);
    return v;
}

std::string_view ByteReader::bytes(std::size_t offset, std::size_t n) const {
    // Near the end, substr alone would quietly return fewer than n bytes.
    if (!has(offset, n))
        throw FormatError("read past the end of the data");
    return m_data.substr(offset, n);
}

} // namespace folidex
