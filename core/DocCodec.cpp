// The DOC decoder. The encoder is in DocCodecEncoder.cpp.
//
// Token kinds in text alternate unpredictably (plain bytes, pairs, space pairs), so a token-by-token
// loop spends its time on mispredicted branches. The fast path therefore looks at 64 input bytes at
// once: masks tell which bytes start pairs, runs and high-byte tokens, a carry trick finds which
// bytes are the second byte of a pair, and then the plain bytes between two non-plain tokens are
// copied in one move (a plain token decodes to itself). That path needs room: it runs only while
// 80 bytes of input follow (the last ones take a careful token-by-token loop), and once the text has
// 2048 bytes, so no pair can reach before the text's start. The output buffer always has room for
// what the current stretch of input can make (at most 5 bytes per input byte) plus slack for wide
// writes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__) && !defined(FOLIDEX_CODEC_PORTABLE)
#include <emmintrin.h>
#endif

#include "core/DocCodec.h"
#include "core/DocLayout.h"
#include "core/PalmDatabase.h"

namespace folidex {

namespace {

constexpr std::size_t kOutSlack = 32; // wide writes go at most 16 bytes past a token's output
constexpr std::size_t kInSlack = 80;  // a block reads 64 bytes, a token after it up to 9 more
constexpr std::size_t kMaxDistance = 2047;

inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

// Reads all 16 bytes before writing any, so from may lie less than 16 bytes before to.
inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t v[16];
    std::memcpy(v, from, 16);
    std::memcpy(to, v, 16);
}

// The text as it is made. Whole, it only grows; streamed, what the decoder has made is handed to
// the sink once it reaches a piece, and only the last 2048 bytes stay, as much as a pair reaches back
// (and as the block path wants before it).
class TextBuffer {
public:
    TextBuffer(DocTextSink* sink, std::size_t piece) : m_sink(sink), m_piece(std::max<std::size_t>(piece, 1)) {
        // Streamed, the buffer never holds more than the history, a piece and what one stretch adds:
        // taken once, so that its pages are touched once.
        if (m_sink)
            m_text.reserve(kMaxDistance + 1 + m_piece + 5 * kDecodeYieldBytes + 16 + kOutSlack);
    }

    // Room for `more` further bytes plus the slack of wide writes.
    std::uint8_t* reserve(std::uint8_t* out, std::size_t more) {
        std::size_t used = static_cast<std::size_t>(out - base());
        if (m_sink && used - m_kept >= m_piece) {
            m_sink->write(std::string_view(m_text.data() + m_kept, used - m_kept));
            m_handedOver += used - m_kept;
            const std::size_t keep = std::min(used, kMaxDistance + 1);
            std::memmove(m_text.data(), m_text.data() + used - keep, keep);
            used = m_kept = keep;
        }
        const std::size_t need = used + more + kOutSlack;
        if (need > m_text.size())
            m_text.resize(std::max(need, m_sink ? need : m_text.size() * 2));
        return base() + used;
    }
    std::uint8_t* base() { return reinterpret_cast<std::uint8_t*>(m_text.data()); }
    // All the text made so far, handed over or not.
    std::uint64_t produced(const std::uint8_t* out) {
        return m_handedOver + static_cast<std::size_t>(out - base()) - m_kept;
    }
    Bytes finish(const std::uint8_t* out) {
        m_text.resize(static_cast<std::size_t>(out - base()));
        return std::move(m_text);
    }
    void flush(const std::uint8_t* out) {
        const std::size_t used = static_cast<std::size_t>(out - base());
        if (used > m_kept)
            m_sink->write(std::string_view(m_text.data() + m_kept, used - m_kept));
    }

private:
    Bytes m_text;
    DocTextSink* m_sink;
    std::size_t m_piece;
    std::size_t m_kept = 0; // bytes at the start already handed over, kept for the pairs
    std::uint64_t m_handedOver = 0;
};

// Appends a pair's n bytes one at a time; a byte before the start of the text, or at distance 0,
// is zero.
inline std::uint8_t* copyCareful(const std::uint8_t* text, std::uint8_t* out, std::size_t d, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j, ++out) {
        const std::size_t produced = static_cast<std::size_t>(out - text);
        *out = (d == 0 || d > produced) ? 0 : out[-static_cast<std::ptrdiff_t>(d)];
    }
    return out;
}

// A pair longer than its distance repeats the bytes it has just made. With 2048 bytes of text
// before out, d = 0 is the only distance that reaches no byte.
inline std::uint8_t* copyOverlapping(std::uint8_t* out, std::size_t d, std::size_t n) {
    for (std::size_t j = 0; j < n; ++j, ++out)
        *out = d == 0 ? 0 : out[-static_cast<std::ptrdiff_t>(d)];
    return out;
}

struct TokenMasks {
    std::uint64_t high;  // bytes 0x80..0xFF: pairs and space pairs
    std::uint64_t pairs; // bytes 0x80..0xBF
    std::uint64_t runs;  // bytes 0x01..0x08
};

// Appends the copy that the pair (c, c1) stands for; the fast path's callers guarantee that the
// distance lies within the text and 16 bytes of room at out.
inline std::uint8_t* appendPair(std::uint8_t* out, std::uint32_t c, std::uint32_t c1) {
    const std::size_t d = ((c << 8 | c1) >> 3) & 0x7FF;
    const std::size_t n = (c1 & 7) + 3;
    if (d >= n) [[likely]] {
        copy16(out, out - d);
        return out + n;
    }
    return copyOverlapping(out, d, n);
}

// Masks of the 64 bytes at p, bit i for p[i].
inline TokenMasks classify(const std::uint8_t* p) {
    TokenMasks m{0, 0, 0};
#if defined(__SSE2__) && !defined(FOLIDEX_CODEC_PORTABLE)
    for (int k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i pair = _mm_cmpeq_epi8(_mm_and_si128(x, _mm_set1_epi8(static_cast<char>(0xC0))),
                                            _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i run = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_setzero_si128()), _mm_cmplt_epi8(x, _mm_set1_epi8(9)));
        const int shift = 16 * k;
        m.high |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(x))} << shift;
        m.pairs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(pair))} << shift;
        m.runs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(run))} << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        m.high |= p[i] >= 0x80 ? bit : 0;
        m.pairs |= (p[i] & 0xC0) == 0x80 ? bit : 0;
        m.runs |= p[i] - 1u < 8u ? bit : 0;
    }
#endif
    return m;
}

// For a block that starts with a token and holds no literal run: the bytes that are the second byte
// of a pair. A pair start that is itself a token takes the byte after it, so in a row of pair-start
// bytes every other one is a second byte; the subtraction finds where each row starts.
inline std::uint64_t secondBytes(std::uint64_t pairs) {
    constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
    const std::uint64_t rows = (((pairs << 1) | kOdd) - pairs) ^ kOdd;
    return rows ^ pairs;
}

// Plain tokens decode to themselves: n bytes copied as they are.
inline void copyPlain(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
    copy16(out, from);
    for (std::size_t i = 16; i < n; i += 16)
        [[unlikely]] copy16(out + i, from + i);
}

// Decodes the tokens that start among the first `avail` (up to 64) bytes at in. Needs 80
// readable bytes at in and at least 2048 bytes of text before out. Returns where the next token
// starts. A literal run hides what its bytes are, so the masks are read again from after each run.
template <bool CountTokens>
inline const std::uint8_t* decodeBlock(const std::uint8_t* in, std::size_t avail, std::uint8_t*& outRef,
                                       std::size_t& tokens) {
    std::uint8_t* out = outRef;
    const TokenMasks m = classify(in);
    const std::uint8_t* cur = in;
    avail = std::min<std::size_t>(avail, 64);
    for (std::size_t offset = 0; offset < avail; offset = static_cast<std::size_t>(cur - in)) {
        const std::uint8_t* const base = cur;
        std::uint64_t starts = ~secondBytes(m.pairs >> offset);
        if (avail - offset < 64)
            starts &= (std::uint64_t{1} << (avail - offset)) - 1;
        const std::uint64_t runs = starts & (m.runs >> offset);
        std::size_t limit;
        if (runs) {
            limit = static_cast<std::size_t>(std::countr_zero(runs));
            starts &= (std::uint64_t{1} << limit) - 1;
        } else {
            limit = 64 - static_cast<std::size_t>(std::countl_zero(starts)); // after the last token start
        }
        if constexpr (CountTokens)
            tokens += static_cast<std::size_t>(std::popcount(starts));
        for (std::uint64_t special = starts & (m.high >> offset); special; special &= special - 1) {
            const std::uint8_t* t = base + std::countr_zero(special);
            copyPlain(out, cur, static_cast<std::size_t>(t - cur));
            out += t - cur;
            const std::uint32_t c = t[0];
            if (c >= 0xC0) {
                out[0] = 0x20;
                out[1] = static_cast<std::uint8_t>(c ^ 0x80);
                out += 2;
                cur = t + 1;
                continue;
            }
            out = appendPair(out, c, t[1]);
            cur = t + 2;
        }
        if (base + limit > cur) {
            copyPlain(out, cur, static_cast<std::size_t>(base + limit - cur));
            out += base + limit - cur;
            cur = base + limit;
        }
        if (!runs)
            break;
        // Double-byte text is mostly runs and pairs: take them one by one until a plain byte or a
        // space pair, where the masks pay again.
        do {
            const std::uint32_t c = *cur;
            if (c < 0x80) {
                copy8(out, cur + 1);
                out += c;
                cur += 1 + c;
            } else {
                out = appendPair(out, c, cur[1]);
                cur += 2;
            }
            if constexpr (CountTokens)
                ++tokens;
        } while (cur < in + avail && (*cur - 1u < 8u || (*cur & 0xC0) == 0x80));
    }
    outRef = out;
    return cur;
}

} // namespace

namespace {

std::uint32_t readU32(const char* p) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// The one decoding loop of both forms. The record list is read once; then each stretch of a record
// is decoded from one view of the file that holds the stretch and kInSlack bytes after it (fewer
// only where the file ends), so the tokens of its last bytes find their further bytes in it.
void decodeText(DocFileBytes& file, TextBuffer& buffer, bool whole, DecodeYield* hook, std::uint8_t*& outRef) {
    std::uint8_t* out = outRef;
    const std::uint64_t size = file.size();
    if (size < kRecordListOffset)
        return;
    const std::string_view head = file.at(0, kRecordListOffset);
    const std::size_t count =
        static_cast<std::size_t>(static_cast<std::uint8_t>(head[76])) << 8 | static_cast<std::uint8_t>(head[77]);
    if (count <= 1)
        return;
    // A record whose entry the file cuts off starts at the end of the file: it has no bytes.
    std::vector<std::uint64_t> offsets(count, size);
    {
        const std::string_view list = file.at(kRecordListOffset, 8 * count);
        for (std::size_t i = 0; i < count && 8 * i + 4 <= list.size(); ++i)
            offsets[i] = std::min<std::uint64_t>(readU32(list.data() + 8 * i), size);
    }
    const std::uint64_t limit = 16 * size + 64 * 1024;
    // Only the records the DocHeader counts as text, when its count is plausible: other makers keep
    // bookmarks and notes in the records after the text.
    std::size_t headerCount = 0;
    if (offsets[0] + 10 <= size) {
        const std::string_view field = file.at(offsets[0] + 8, 2);
        if (field.size() >= 2)
            headerCount = static_cast<std::size_t>(static_cast<std::uint8_t>(field[0])) << 8 |
                          static_cast<std::uint8_t>(field[1]);
    }
    const std::size_t lastText = docTextRecords(count, headerCount);

    if (whole) {
        // The text length in record 0 is no more than a hint for the first allocation, which is
        // zeroed and so touches every page: for an honest book the text plus what its last stretch
        // may ask for, never more. A lying header costs a regrowth.
        std::uint64_t expected = 2 * size;
        if (offsets[0] + 8 <= size)
            expected = readU32(file.at(offsets[0] + 4, 4).data()) + 5 * kDecodeYieldBytes;
        out = buffer.reserve(out, static_cast<std::size_t>(std::min(expected, limit)) + 1024);
    }
    std::size_t tokens = 0; // since the last call of the hook
    bool ended = false;     // a token cut short by the end of the file ends the text

    for (std::size_t i = 1; i <= lastText && !ended; ++i) {
        if (hook) {
            hook->yield(1 + tokens);
            tokens = 0;
        }
        std::uint64_t pos = offsets[i];
        const std::uint64_t end = i + 1 < count ? offsets[i + 1] : size;
        while (pos < end && !ended) {
            if (buffer.produced(out) >= limit) {
                ended = true;
                break;
            }
            const auto stretch = static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, kDecodeYieldBytes));
            // Tokens that start in the stretch make at most 5 bytes per byte, the last one 10.
            out = buffer.reserve(out, 5 * stretch + 16);
            const std::string_view view = file.at(pos, stretch + kInSlack);
            const auto* const first = reinterpret_cast<const std::uint8_t*>(view.data());
            const std::uint8_t* const viewEnd = first + view.size();
            const std::uint8_t* const stop = first + stretch;
            // Blocks start only where kInSlack bytes follow.
            const std::uint8_t* const blockStop = std::min(stop, view.size() > kInSlack ? viewEnd - kInSlack : first);

            // One token with every read checked; the view ends where the file does whenever a
            // token's further bytes would leave it.
            auto decodeToken = [&](const std::uint8_t* in) -> const std::uint8_t* {
                const std::uint8_t* const text = buffer.base();
                const std::uint32_t c = *in++;
                ++tokens;
                if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
                    *out++ = static_cast<std::uint8_t>(c);
                } else if (c <= 0x08) {
                    const std::size_t avail = std::min<std::size_t>(c, static_cast<std::size_t>(viewEnd - in));
                    std::memcpy(out, in, avail);
                    out += avail;
                    in += avail;
                    ended = avail < c;
                } else if (c >= 0xC0) {
                    out[0] = 0x20;
                    out[1] = static_cast<std::uint8_t>(c ^ 0x80);
                    out += 2;
                } else if (in == viewEnd) {
                    ended = true; // a pair without its second byte adds nothing
                } else {
                    const std::uint32_t c1 = *in++;
                    out = copyCareful(text, out, ((c << 8 | c1) >> 3) & 0x7FF, (c1 & 7) + 3);
                }
                return in;
            };

            const std::uint8_t* in = first;
            while (in < stop && !ended) {
                if (in<blockStop&& static_cast<std::size_t>(out - buffer.base())> kMaxDistance)
                    in = hook ? decodeBlock<true>(in, static_cast<std::size_t>(blockStop - in), out, tokens)
                              : decodeBlock<false>(in, static_cast<std::size_t>(blockStop - in), out, tokens);
                else
                    in = decodeToken(in);
            }
            pos += static_cast<std::uint64_t>(in - first);
            if (hook && pos < end && !ended) {
                hook->yield(tokens);
                tokens = 0;
            }
        }
    }
    if (hook && tokens)
        hook->yield(tokens);
    outRef = out;
}

class WholeFile : public DocFileBytes {
public:
    explicit WholeFile(std::string_view file) : m_file(file) {}
    std::uint64_t size() const override { return m_file.size(); }
    std::string_view at(std::uint64_t offset, std::size_t) override {
        return offset < m_file.size() ? m_file.substr(static_cast<std::size_t>(offset)) : std::string_view();
    }

private:
    std::string_view m_file;
};

} // namespace

Bytes DecodeDocText(std::string_view file, DecodeYield* hook) {
    WholeFile whole(file);
    TextBuffer buffer(nullptr, 0);
    std::uint8_t* out = buffer.base();
    decodeText(whole, buffer, true, hook, out);
    return buffer.finish(out);
}

void DecodeDocText(DocFileBytes& file, DocTextSink& sink, DecodeYield* hook, std::size_t piece) {
    TextBuffer buffer(&sink, piece);
    std::uint8_t* out = buffer.base();
    decodeText(file, buffer, false, hook, out);
    buffer.flush(out);
}

} // namespace folidex
