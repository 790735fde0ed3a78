// The DOC record encoder.
//
// The output is fixed by the encoding rules (see DocCodec.h), so speed can only come from finding
// the same back-reference faster than trying every distance. Each record gets hash chains over the
// suffixes ending at every position, walked nearest first, so the first candidate that reaches a
// length is the nearest one with it. A walk stops as soon as its top length is reached, the
// distance passes 2044, or no candidate further back could beat the best length found (a copy may
// not start before index 2). Match lengths come from two 8-byte compares with no branch on the
// data: in text, whether a candidate matches is as good as random, and mispredicted branches,
// not the compares, were the cost.
//
// Text needs only the chain of 3-byte suffixes. Records over a tiny alphabet have long chains full
// of short matches, so they also get chains of 4- and 7-byte suffixes ("levels", each answering
// for a range of lengths), tried from the longest down: a level that finds a match has found the
// answer, since every longer candidate would be in a longer level's chain.
#include "core/DocCodec.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace folidex {

namespace {

constexpr int kMaxDistance = 2044;
constexpr int kMaxLength = 10;
constexpr std::size_t kPad = 16; // readable zero bytes before the record, for 8-byte loads backwards
constexpr int kHashBits = 13;

// The suffix length of a level's chain and the longest match it answers for.
struct Level {
    int lo;
    int hi;
};
constexpr Level kTextLevels[] = {{3, 10}};
constexpr Level kDenseLevels[] = {{7, 10}, {4, 6}, {3, 3}};
constexpr int kMaxLevels = 3;
// Positions per distinct 3-byte suffix from which a record counts as dense (text stays below 7).
constexpr std::size_t kDenseRatio = 12;

inline std::uint64_t loadLE64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// How many bytes ending at a equal those ending at b, at most 10, without a branch that the data
// decides; 15 bytes before each are readable.
inline int commonSuffix(const std::uint8_t* a, const std::uint8_t* b) {
    const std::uint64_t x = loadLE64(a - 7) ^ loadLE64(b - 7);
    const std::uint64_t y = (loadLE64(a - 15) ^ loadLE64(b - 15)) >> 48;
    const int c8 = std::countl_zero(x) >> 3;
    const int c2 = std::countl_zero(static_cast<std::uint16_t>(y)) >> 3;
    return c8 == 8 ? 8 + c2 : c8;
}

inline std::uint32_t hashSuffix(std::uint64_t last8, int length) {
    const std::uint64_t key = last8 >> (8 * (8 - length));
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// Scratch space of one thread: the padded record, the chains and the output built back to front.
struct Workspace {
    std::uint16_t head[1u << kHashBits];
    std::uint16_t prev[kMaxLevels][kDocRecordSize];
    std::uint8_t text[kPad + kDocRecordSize];
    std::uint8_t out[2 * kDocRecordSize + 2];
};

thread_local Workspace t_workspace;

class Matcher {
public:
    // window: at most 4096 bytes, the record or (for a search far into longer input) the 4096 bytes
    // ending at the search position, where no candidate comes near the start of the input.
    Matcher(Workspace& ws, std::string_view window) : m_ws(ws), m_s(ws.text + kPad) {
        const std::size_t n = window.size();
        std::memset(ws.text, 0, kPad);
        std::memcpy(m_s, window.data(), n);
        // The 3-byte chain, the last level of both kinds; it also tells how dense the record is.
        std::memset(ws.head, 0, sizeof ws.head);
        std::size_t distinct = 0;
        buildChain(n, 3, ws.prev[0], distinct);
        if (n >= 256 && distinct * kDenseRatio < n) {
            m_levelCount = 3;
            m_chains[2] = ws.prev[0];
            for (int i = 0; i < 2; ++i) {
                std::memset(ws.head, 0, sizeof ws.head);
                m_chains[i] = ws.prev[i + 1];
                buildChain(n, kDenseLevels[i].lo, ws.prev[i + 1], distinct);
            }
        } else {
            m_levelCount = 1;
            m_chains[0] = ws.prev[0];
        }
    }

    const std::uint8_t* text() const { return m_s; }

    bool dense() const { return m_levelCount > 1; }

    // The match for the bytes ending at window index p.
    template <bool Dense> std::optional<DocMatch> find(int p) const {
        if (p < 7)
            return std::nullopt; // no distance >= 3 leaves a copy that starts at index 2 or later
        if constexpr (Dense) {
            for (int i = 0; i < 3; ++i) {
                if (auto m = walk(m_chains[i], kDenseLevels[i], p))
                    return m;
            }
            return std::nullopt;
        } else {
            return walk(m_chains[0], kTextLevels[0], p);
        }
    }

private:
    void buildChain(std::size_t n, int length, std::uint16_t* prev, std::size_t& distinct) {
        std::uint16_t* head = m_ws.head;
        for (std::size_t q = 0; q < n; ++q) {
            const std::uint32_t h = hashSuffix(loadLE64(m_s + q - 7), length);
            prev[q] = head[h];
            distinct += head[h] == 0;
            head[h] = static_cast<std::uint16_t>(q);
        }
    }

    std::optional<DocMatch> walk(const std::uint16_t* prev, Level level, int p) const {
        const std::uint8_t* s = m_s;
        int bestL = level.lo - 1;
        int bestD = 0;
        // The nearest candidate is looked at without a branch: half the positions of text have
        // none in reach, and which half is anybody's guess.
        int q = prev[p];
        {
            const int d = p - q;
            const bool inReach = (q - 1 > bestL) & (d <= kMaxDistance);
            const int len = inReach ? std::min({commonSuffix(s + q, s + p), d, q - 1, level.hi}) : 0;
            bestD = len > bestL ? d : bestD;
            bestL = len > bestL ? len : bestL;
            q = inReach ? prev[q] : 0;
        }
        // A candidate at q can give at most min(10, p - q, q - 1) bytes.
        for (; q - 1 > bestL && bestL < level.hi; q = prev[q]) {
            const int d = p - q;
            if (d > kMaxDistance)
                break;
            const int len = std::min({commonSuffix(s + q, s + p), d, q - 1, level.hi});
            bestD = len > bestL ? d : bestD;
            bestL = len > bestL ? len : bestL;
        }
        if (bestL < level.lo)
            return std::nullopt;
        return DocMatch{bestD, bestL};
    }

    Workspace& m_ws;
    std::uint8_t* m_s;
    int m_levelCount = 1;
    const std::uint16_t* m_chains[kMaxLevels] = {};
};

// Prepends tokens to an output that grows towards the front.
class ReverseOut {
public:
    explicit ReverseOut(std::uint8_t* end) : m_end(end), m_head(end) {}
    void pair(int distance, int length) {
        const int v = 0x8000 + distance * 8 + (length - 3);
        *--m_head = static_cast<std::uint8_t>(v & 0xFF);
        *--m_head = static_cast<std::uint8_t>(v >> 8);
    }
    void literal(std::uint8_t c) {
        const bool empty = m_head == m_end;
        if (c <= 0x08 || c >= 0x80) {
            if (!empty && *m_head < 8) {
                // The front token is a literal run of fewer than 8: c goes at its head.
                const std::uint8_t count = *m_head;
                *m_head = c;
                *--m_head = static_cast<std::uint8_t>(count + 1);
            } else {
                *--m_head = c;
                *--m_head = 0x01;
            }
        } else if (c == 0x20 && !empty && *m_head >= 0x40 && *m_head <= 0x7F) {
            *m_head ^= 0x80; // space pair with the plain byte after it
        } else {
            *--m_head = c;
        }
    }
    std::string_view bytes() const {
        return {reinterpret_cast<const char*>(m_head), static_cast<std::size_t>(m_end - m_head)};
    }

private:
    std::uint8_t* m_end;
    std::uint8_t* m_head;
};

// The encoding loop, with find(p) giving the back-reference at p.
template <typename Find> void encode(const std::uint8_t* b, std::ptrdiff_t n, ReverseOut& out, Find&& find) {
    std::ptrdiff_t p = n - 1;
    while (p >= 0) {
        const std::uint8_t c = b[p];
        int k = 0;
        while (k < kMaxLength && k < p && b[p - k - 1] == c)
            ++k;
        if (k >= 3) {
            out.pair(1, k);
            p -= k;
            continue;
        }
        if (const std::optional<DocMatch> m = find(p)) {
            out.pair(m->distance, m->length);
            p -= m->length;
            continue;
        }
        out.literal(c);
        --p;
    }
}

} // namespace

std::optional<DocMatch> FindDocMatch(std::string_view b, std::size_t p) {
    if (p >= b.size() || p < 7)
        return std::nullopt;
    // Only the 2044 + 10 bytes before p matter; a window of one record's size holds them.
    const std::size_t start = p + 1 > kDocRecordSize ? p + 1 - kDocRecordSize : 0;
    const Matcher matcher(t_workspace, b.substr(start, p + 1 - start));
    return matcher.dense() ? matcher.find<true>(static_cast<int>(p - start))
                           : matcher.find<false>(static_cast<int>(p - start));
}

void EncodeDocRecord(std::string_view record, Bytes& out) {
    const std::size_t n = record.size();
    if (n == 0)
        return;
    if (n > kDocRecordSize) {
        // Not a record; still encoded by the same rules, one search at a time.
        Bytes rev(2 * n + 2, '\0');
        ReverseOut w(reinterpret_cast<std::uint8_t*>(rev.data() + rev.size()));
        encode(reinterpret_cast<const std::uint8_t*>(record.data()), static_cast<std::ptrdiff_t>(n), w,
               [&](std::ptrdiff_t p) { return FindDocMatch(record, static_cast<std::size_t>(p)); });
        out.append(w.bytes());
        return;
    }
    Workspace& ws = t_workspace;
    const Matcher matcher(ws, record);
    ReverseOut w(ws.out + sizeof ws.out);
    if (matcher.dense())
        encode(matcher.text(), static_cast<std::ptrdiff_t>(n), w,
               [&](std::ptrdiff_t p) { return matcher.find<true>(static_cast<int>(p)); });
    else
        encode(matcher.text(), static_cast<std::ptrdiff_t>(n), w,
               [&](std::ptrdiff_t p) { return matcher.find<false>(static_cast<int>(p)); });
    out.append(w.bytes());
}

Bytes EncodeDocRecord(std::string_view record) {
    Bytes out;
    EncodeDocRecord(record, out);
    return out;
}

} // namespace folidex
