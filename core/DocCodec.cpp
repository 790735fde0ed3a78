// The DOC decoder. The encoder is in DocCodecEncoder.cpp.
//
// Speed comes from writing into a buffer that always has room for the current stretch of input
// (a token of two bytes makes at most ten), so tokens are decoded without bounds checks while they
// lie well inside the file, and copies move 8 or 16 bytes at once; the last bytes of the file go
// through a careful loop that checks every read.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/DocCodec.h"
#include "core/PalmDatabase.h"

namespace folidex {

namespace {

// Slack for writes past the end of a token: a copy moves 16 bytes, a literal run 8.
constexpr std::size_t kOutSlack = 32;
// Reads past the start of a token in the fast loop: a literal run reads 8 bytes after its count.
constexpr std::size_t kInSlack = 16;

inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

class TextBuffer {
public:
    // Room for `more` further bytes plus the slack of wild copies.
    std::uint8_t* reserve(std::uint8_t* out, std::size_t more) {
        const std::size_t used = static_cast<std::size_t>(out - base());
        const std::size_t need = used + more + kOutSlack;
        if (need > m_text.size())
            m_text.resize(std::max(need, m_text.size() * 2));
        return base() + used;
    }
    std::uint8_t* base() { return reinterpret_cast<std::uint8_t*>(m_text.data()); }
    Bytes finish(const std::uint8_t* out) {
        m_text.resize(static_cast<std::size_t>(out - base()));
        return std::move(m_text);
    }

private:
    Bytes m_text;
};

// Appends a pair's n bytes one at a time; a byte before the start of the text, or at distance 0,
// is zero.
inline std::uint8_t* copyCareful(std::uint8_t* text, std::uint8_t* out, std::size_t d, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j, ++out) {
        const std::size_t produced = static_cast<std::size_t>(out - text);
        *out = (d == 0 || d > produced) ? 0 : out[-static_cast<std::ptrdiff_t>(d)];
    }
    return out;
}

inline std::uint8_t* copyPair(std::uint8_t* text, std::uint8_t* out, std::size_t d, std::size_t n) {
    const std::size_t produced = static_cast<std::size_t>(out - text);
    if (d >= 8 && d <= produced) {
        // n <= 10: two 8-byte moves; with d >= 8 each reads only bytes already in place.
        copy8(out, out - d);
        copy8(out + 8, out + 8 - d);
        return out + n;
    }
    if (d == 1 && produced >= 1) {
        std::memset(out, out[-1], 16);
        return out + n;
    }
    return copyCareful(text, out, d, n);
}

} // namespace

Bytes DecodeDocText(std::string_view file, DecodeYield* hook) {
    const std::size_t size = file.size();
    if (size < 78)
        return {};
    const auto* data = reinterpret_cast<const std::uint8_t*>(file.data());
    auto readU32 = [&](std::size_t at) {
        return static_cast<std::size_t>(data[at]) << 24 | static_cast<std::size_t>(data[at + 1]) << 16 |
               static_cast<std::size_t>(data[at + 2]) << 8 | data[at + 3];
    };
    const std::size_t count = static_cast<std::size_t>(data[76]) << 8 | data[77];
    if (count <= 1)
        return {};
    // A record whose entry the file cuts off starts at the end of the file: it has no bytes.
    auto entryOffset = [&](std::size_t i) -> std::size_t {
        const std::size_t at = kRecordListOffset + 8 * i;
        return at + 4 <= size ? std::min(readU32(at), size) : size;
    };
    const std::size_t limit = 16 * size + 64 * 1024;
    // Tokens whose bytes all lie before safeEnd are decoded without checks.
    const std::size_t safeEnd = size > kInSlack ? size - kInSlack : 0;

    // The text length in record 0 is no more than a hint for the first allocation.
    std::size_t expected = 2 * size;
    if (const std::size_t r0 = entryOffset(0); r0 + 8 <= size)
        expected = std::max(expected, readU32(r0 + 4));
    TextBuffer buffer;
    std::uint8_t* out = buffer.reserve(buffer.base(), std::min(expected, limit) + 1024);
    std::uint8_t* text = buffer.base();
    std::size_t tokens = 0; // since the last call of the hook
    auto finish = [&]() {
        if (hook && tokens)
            hook->yield(tokens);
        return buffer.finish(out);
    };

    for (std::size_t i = 1; i < count; ++i) {
        if (hook) {
            hook->yield(1 + tokens);
            tokens = 0;
        }
        std::size_t pos = entryOffset(i);
        const std::size_t end = i + 1 < count ? entryOffset(i + 1) : size;
        while (pos < end) {
            if (static_cast<std::size_t>(out - text) >= limit)
                return finish();
            const std::size_t stretchEnd = std::min(end, pos + kDecodeYieldBytes);
            // Every input byte makes at most 5 output bytes; a token that starts at the last byte
            // of the stretch reads at most 8 more.
            out = buffer.reserve(out, 5 * (stretchEnd - pos) + 64);
            text = buffer.base();
            const std::uint8_t* in = data + pos;
            const std::uint8_t* const fastEnd = data + std::min(stretchEnd, safeEnd);
            std::size_t n = 0;
            while (in < fastEnd) {
                const std::uint8_t c = *in;
                ++n;
                if (c < 0x80) {
                    if (c - 1u < 8u) {
                        copy8(out, in + 1);
                        out += c;
                        in += 1 + c;
                    } else {
                        *out++ = c;
                        ++in;
                    }
                } else if (c >= 0xC0) {
                    out[0] = 0x20;
                    out[1] = c ^ 0x80;
                    out += 2;
                    ++in;
                } else {
                    const std::size_t v = static_cast<std::size_t>(c) << 8 | in[1];
                    in += 2;
                    out = copyPair(text, out, (v >> 3) & 0x7FF, (v & 7) + 3);
                }
            }
            // The last bytes of the file: every read is checked.
            const std::uint8_t* const stop = data + stretchEnd;
            const std::uint8_t* const fileEnd = data + size;
            while (in < stop) {
                const std::uint8_t c = *in++;
                ++n;
                if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
                    *out++ = c;
                } else if (c <= 0x08) {
                    const std::size_t avail = std::min<std::size_t>(c, static_cast<std::size_t>(fileEnd - in));
                    std::memcpy(out, in, avail);
                    out += avail;
                    in += avail;
                    if (avail < c) {
                        tokens += n;
                        return finish(); // cut short by the end of the file
                    }
                } else if (c >= 0xC0) {
                    out[0] = 0x20;
                    out[1] = c ^ 0x80;
                    out += 2;
                } else {
                    if (in >= fileEnd) {
                        tokens += n;
                        return finish(); // a pair without its second byte
                    }
                    const std::size_t v = static_cast<std::size_t>(c) << 8 | *in++;
                    out = copyCareful(text, out, (v >> 3) & 0x7FF, (v & 7) + 3);
                }
            }
            pos = static_cast<std::size_t>(in - data);
            tokens += n;
            if (hook && pos < end) {
                hook->yield(tokens);
                tokens = 0;
            }
        }
    }
    return finish();
}

} // namespace folidex
