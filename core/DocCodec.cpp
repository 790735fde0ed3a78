// The DOC decoder. The encoders are in DocCodecEncoder.cpp and DocCodecSmallest.cpp.
//
// Token kinds in text alternate unpredictably (plain bytes, pairs, space pairs), so a token-by-token
// loop spends its time on mispredicted branches. The fast path therefore looks at 64 input bytes at
// once: masks tell which bytes start pairs, runs and high-byte tokens, a carry trick finds which
// bytes are the second byte of a pair, and then the plain bytes between two non-plain tokens are
// copied in one move (a plain token decodes to itself). A pair and a space pair are decoded by the
// same straight-line code, the space pair's two bytes chosen in place of the copy's, so nothing
// branches on which of them comes; only a pair that overlaps what it makes or that reaches before
// the new text leaves that line. That path needs room: it runs only while 80 bytes of input follow
// (the last ones take a careful token-by-token loop), and the output has room for what the input
// can make (at most 5 bytes per input byte) plus slack for wide writes.
#include "core/DocCodec.h"

#include "core/SimdCompare.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace folidex {

namespace {

constexpr std::size_t kInSlack = kDocDecodeLookahead; // a block reads 64 bytes, a token after it up to 9 more
static_assert(kInSlack >= 64 + 16);

inline std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(std::uint8_t* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

// Reads all 16 bytes before writing any, so from may lie less than 16 bytes before to.
inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t v[16];
    std::memcpy(v, from, 16);
    std::memcpy(to, v, 16);
}

// The state of one call: where the new text starts, where the buffer starts, and what is told back.
struct Decoding {
    std::uint8_t* text;       // the buffer: bytes before it do not exist (a pair reads them as zero)
    const std::uint8_t* mark; // where this call's text starts
    std::size_t reach = 0;
    std::size_t tokens = 0;
};

// A pair's n bytes one at a time: for copies that overlap what they make, or that reach before the
// new text (noted) or before the buffer (zero bytes, as at distance 0). Kept out of line, so that
// the hot loop keeps its registers.
[[gnu::noinline]] std::uint8_t* copyCareful(Decoding& s, std::uint8_t* out, std::size_t d, std::size_t n) {
    const auto sinceMark = static_cast<std::size_t>(out - s.mark);
    if (d > sinceMark)
        s.reach = std::max(s.reach, d - sinceMark);
    const auto produced = static_cast<std::size_t>(out - s.text);
    if (d == 0 || d > produced) {
        for (std::size_t j = 0; j < n; ++j, ++out)
            *out = d == 0 || d > produced + j ? 0 : out[-static_cast<std::ptrdiff_t>(d)];
        return out;
    }
    if (d == 1) {
        std::memset(out, out[-1], n);
        return out + n;
    }
    // An overlapping copy in 8-byte moves, each from bytes already made: d bytes a move where d is
    // less than 8.
    const std::size_t step = std::min<std::size_t>(d, 8);
    for (std::size_t j = 0; j < n; j += step)
        store8(out + j, load8(out + j - d));
    return out + n;
}

// The copy of a pair (c, c1): 16 bytes moved at once where it neither overlaps what it makes nor
// reaches before the new text. Needs 16 bytes of room at out. Far from the new text's start (Far:
// 2047 bytes of it before out) no pair reaches before it: one compare, and the rare copies that
// overlap what they make (distance below length) take the careful way.
template <bool Far> inline std::uint8_t* appendPair(Decoding& s, std::uint8_t* out, std::size_t d, std::size_t n) {
    if (d < n || (!Far && d > static_cast<std::size_t>(out - s.mark))) [[unlikely]]
        return copyCareful(s, out, d, n);
    copy16(out, out - d);
    return out + n;
}

inline std::uint8_t* appendSpacePair(std::uint8_t* out, std::uint32_t c) {
    out[0] = 0x20;
    out[1] = static_cast<std::uint8_t>(c ^ 0x80);
    return out + 2;
}

// Plain tokens decode to themselves: n bytes copied as they are.
inline void copyPlain(std::uint8_t* out, const std::uint8_t* from, std::size_t n) {
    copy16(out, from);
    for (std::size_t i = 16; i < n; i += 16)
        [[unlikely]] copy16(out + i, from + i);
}

// For a block that starts with a token and holds no literal run: the bytes that are the second byte
// of a pair. A pair start that is itself a token takes the byte after it, so in a row of pair-start
// bytes every other one is a second byte; the subtraction finds where each row starts.
inline std::uint64_t secondBytes(std::uint64_t pairs) {
    constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAull;
    const std::uint64_t rows = (((pairs << 1) | kOdd) - pairs) ^ kOdd;
    return rows ^ pairs;
}

inline std::size_t pairDistance(std::uint32_t c, std::uint32_t c1) {
    return (c & 0x3F) << 5 | c1 >> 3;
}
inline std::size_t pairLength(std::uint32_t c1) {
    return (c1 & 7) + 3;
}

// The distance and the length of a pair starting at each of 64 bytes, worked out for all at once:
// most blocks hold a pair every few bytes.
struct PairFields {
    alignas(16) std::uint16_t distance[64];
    alignas(16) std::uint8_t length[64];
};
inline void readPairFields(const std::uint8_t* in, PairFields& f) {
#ifdef FOLIDEX_CODEC_SSE2
    for (int k = 0; k < 64; k += 16) {
        const __m128i first = load16(in + k);
        const __m128i second = load16(in + k + 1);
        const __m128i mask = _mm_set1_epi16(0x7FF);
        // Big-endian words: the first byte high.
        const __m128i low = _mm_and_si128(_mm_srli_epi16(_mm_unpacklo_epi8(second, first), 3), mask);
        const __m128i high = _mm_and_si128(_mm_srli_epi16(_mm_unpackhi_epi8(second, first), 3), mask);
        _mm_store_si128(reinterpret_cast<__m128i*>(f.distance + k), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(f.distance + k + 8), high);
        const __m128i length = _mm_add_epi8(_mm_and_si128(second, _mm_set1_epi8(7)), _mm_set1_epi8(3));
        _mm_store_si128(reinterpret_cast<__m128i*>(f.length + k), length);
    }
#else
    for (int k = 0; k < 64; ++k) {
        f.distance[k] = static_cast<std::uint16_t>(pairDistance(in[k], in[k + 1]));
        f.length[k] = static_cast<std::uint8_t>(pairLength(in[k + 1]));
    }
#endif
}

// Whether the plain tokens (their bits in plain) before the last pair or space pair of specials
// hold a row of more than 16.
inline bool longPlainRow(std::uint64_t plain, std::uint64_t specials) {
    std::uint64_t rows = plain & (specials == 0 ? 0 : ~std::uint64_t{0} >> std::countl_zero(specials));
    rows &= rows >> 1;
    rows &= rows >> 2;
    rows &= rows >> 4;
    rows &= rows >> 8;
    return (rows & rows >> 1) != 0;
}

// The pairs and space pairs of specials (bits from base), each after the plain tokens before it,
// from cur; where no row of those is longer than 16 bytes (Short), each row is one 16-byte copy.
// Leaves cur where the tokens after the last one start.
template <bool Far, bool Short>
[[gnu::always_inline]] inline void decodeSpecials(Decoding& s, const std::uint8_t* in, const std::uint8_t* base,
                                                  std::uint64_t specials, const PairFields& fields,
                                                  const std::uint8_t*& cur, std::uint8_t*& out) {
    // The fields of the pair at bit i of specials.
    const std::uint16_t* const distance = fields.distance + (base - in);
    const std::uint8_t* const length = fields.length + (base - in);
    for (; specials; specials &= specials - 1) {
        const auto at = static_cast<std::size_t>(std::countr_zero(specials));
        const std::uint8_t* t = base + at;
        if constexpr (Short)
            copy16(out, cur);
        else
            copyPlain(out, cur, static_cast<std::size_t>(t - cur));
        out += t - cur;
        const std::uint32_t c = t[0];
        if (c >= 0xC0) {
            out = appendSpacePair(out, c);
            cur = t + 1;
            continue;
        }
        out = appendPair<Far>(s, out, distance[at], length[at]);
        cur = t + 2;
    }
}

// Decodes the tokens that start among the first `avail` (up to 64) bytes at in. Needs 80 readable
// bytes at in. Returns where the next token starts. A literal run hides what its bytes are, so the
// masks are read again from after each run.
template <bool CountTokens, bool Far>
[[gnu::always_inline]] inline const std::uint8_t* decodeBlock(Decoding& s, const std::uint8_t* in, std::size_t avail,
                                                              std::uint8_t*& outRef) {
    std::uint8_t* out = outRef;
    const ByteClasses m = classifyTokenBytes(in);
    PairFields fields;
    readPairFields(in, fields);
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
            s.tokens += static_cast<std::size_t>(std::popcount(starts));
        const std::uint64_t specials = starts & (m.high >> offset);
        if (!longPlainRow(starts & ~(m.high >> offset), specials))
            decodeSpecials<Far, true>(s, in, base, specials, fields, cur, out);
        else
            decodeSpecials<Far, false>(s, in, base, specials, fields, cur, out);
        // The plain bytes after the last pair, if any (a pair may end one byte past the limit). At a
        // block's end there are as often none as some, so they are copied without asking; before a
        // literal run (text that is mostly runs) mostly none.
        if (!runs) {
            const std::ptrdiff_t rest = std::max<std::ptrdiff_t>(base + limit - cur, 0);
            copyPlain(out, cur, static_cast<std::size_t>(rest));
            out += rest;
            cur += rest;
            break;
        }
        if (base + limit > cur) {
            copyPlain(out, cur, static_cast<std::size_t>(base + limit - cur));
            out += base + limit - cur;
            cur = base + limit;
        }
        // Double-byte text is mostly runs and pairs: take them one by one until a plain byte or a
        // space pair, where the masks pay again. A run and a pair are both a copy, from the input or
        // from the text: the source is chosen rather than branched on (the same test as appendPair's
        // for the pair), as a run comes without pattern.
        do {
            const std::uint32_t c = *cur;
            const bool run = c < 0x80;
            const std::size_t d = pairDistance(c, cur[1]);
            const std::size_t n = run ? c : pairLength(cur[1]);
            const bool careful = Far ? d < n : (d < n) | (d > static_cast<std::size_t>(out - s.mark));
            if (careful && !run) [[unlikely]] {
                out = copyCareful(s, out, d, n);
            } else {
                copy16(out, run ? cur + 1 : out - d);
                out += n;
            }
            cur += run ? 1 + c : 2;
            if constexpr (CountTokens)
                ++s.tokens;
        } while (cur < in + avail && (*cur - 1u < 8u || (*cur & 0xC0) == 0x80));
    }
    outRef = out;
    return cur;
}

// One token with every read checked. Returns where the next token starts, or null when the end of
// the input cuts it short.
inline const std::uint8_t* decodeToken(Decoding& s, const std::uint8_t* in, const std::uint8_t* inEnd,
                                       std::uint8_t*& out) {
    const std::uint32_t c = *in++;
    ++s.tokens;
    if (c == 0 || (c >= 0x09 && c <= 0x7F)) {
        *out++ = static_cast<std::uint8_t>(c);
    } else if (c <= 0x08) {
        const std::size_t avail = std::min<std::size_t>(c, static_cast<std::size_t>(inEnd - in));
        std::memcpy(out, in, avail);
        out += avail;
        in += avail;
        if (avail < c)
            return nullptr;
    } else if (c >= 0xC0) {
        out = appendSpacePair(out, c);
    } else if (in == inEnd) {
        return nullptr; // a pair without its second byte adds nothing
    } else {
        const std::uint32_t c1 = *in++;
        out = appendPair<false>(s, out, pairDistance(c, c1), pairLength(c1));
    }
    return in;
}

template <bool CountTokens>
[[gnu::always_inline]] inline DocDecoded decode(const std::uint8_t* in, std::size_t end, std::size_t size,
                                                std::uint8_t* text, std::size_t produced, std::size_t mark) {
    Decoding s{text, text + mark};
    std::uint8_t* out = text + produced;
    const std::uint8_t* const first = in;
    const std::uint8_t* const stop = in + end;
    const std::uint8_t* const inEnd = in + size;
    // Blocks start only where kInSlack bytes follow.
    const std::uint8_t* const blockStop = std::min(stop, size > kInSlack ? inEnd - kInSlack : in);
    bool cut = false;
    while (in < blockStop && out - s.mark < 2047)
        in = decodeBlock<CountTokens, false>(s, in, static_cast<std::size_t>(blockStop - in), out);
    while (in < blockStop)
        in = decodeBlock<CountTokens, true>(s, in, static_cast<std::size_t>(blockStop - in), out);
    // Near the end of the input (a record read without the bytes after it), the blocks run on a copy
    // with zero bytes after it, over the tokens whose bytes all lie before the end: one token by one
    // costs as much for the last 80 bytes as blocks for the rest of a record.
    constexpr std::size_t kLongestToken = 9;
    if (in<stop&& static_cast<std::size_t>(inEnd - in)> kLongestToken) {
        alignas(16) std::uint8_t tail[2 * kInSlack] = {};
        const auto rest = static_cast<std::size_t>(inEnd - in);
        std::memcpy(tail, in, rest);
        const std::uint8_t* const tailStop = tail + (std::min(stop, inEnd - kLongestToken + 1) - in);
        const std::uint8_t* at = tail;
        while (at < tailStop)
            at = decodeBlock<CountTokens, false>(s, at, static_cast<std::size_t>(tailStop - at), out);
        in += at - tail;
    }
    while (in < stop) {
        const std::uint8_t* next = decodeToken(s, in, inEnd, out);
        if (!next) {
            cut = true;
            in = inEnd;
            break;
        }
        in = next;
    }
    DocDecoded r;
    r.read = static_cast<std::size_t>(in - first);
    r.written = static_cast<std::size_t>(out - (text + produced));
    r.tokens = s.tokens;
    r.reach = s.reach;
    r.cut = cut;
    return r;
}

// Built for the baseline processor and again for one with POPCNT, BMI and AVX2, which the loader
// chooses between when the program starts.
// mark: where in the text the pairs that reach before it are noted (the start of the text when no
// one asks), and the start of the stretch where pairs are checked against it.
FOLIDEX_CODEC_CLONES DocDecoded decodeCounting(const std::uint8_t* in, std::size_t end, std::size_t size,
                                               std::uint8_t* text, std::size_t produced, std::size_t mark) {
    return decode<true>(in, end, size, text, produced, mark);
}

FOLIDEX_CODEC_CLONES DocDecoded decodeQuiet(const std::uint8_t* in, std::size_t end, std::size_t size,
                                            std::uint8_t* text, std::size_t produced, std::size_t mark) {
    return decode<false>(in, end, size, text, produced, mark);
}

} // namespace

DocDecoded DecodeDocRecord(std::string_view in, std::size_t end, char* text, std::size_t produced, std::size_t capacity,
                           bool countTokens, bool findReach) {
    end = std::min(end, in.size());
    // Only as many input bytes as the room is sure to hold the text of.
    const std::size_t room = capacity > produced + kDocDecodeSlack + 5 ? capacity - produced - kDocDecodeSlack - 5 : 0;
    end = std::min(end, room / 5);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
    auto* buffer = reinterpret_cast<std::uint8_t*>(text);
    const std::size_t mark = findReach ? produced : 0;
    DocDecoded r = countTokens ? decodeCounting(bytes, end, in.size(), buffer, produced, mark)
                               : decodeQuiet(bytes, end, in.size(), buffer, produced, mark);
    if (!findReach)
        r.reach = 0;
    return r;
}

} // namespace folidex
