// The DOC record encoder.
//
// The output is fixed by the encoding rules (see DocCodec.h), so speed can only come from finding
// the same back-reference faster than trying every distance. Each record gets hash chains over the
// suffixes ending at every position, walked nearest first. Each candidate is ranked as
// length * 4096 + (4095 - distance), so the longest and, of those, the nearest is one max away.
// A walk stops as soon as its top length is reached or the chain leaves the reach of a copy (2044
// back, and no copy starting before index 2); those bounds depend on the chain alone, so a
// mispredicted end of a walk is found out as soon as the link is loaded. A candidate is compared by
// one 16-byte compare, with no branch on the data: in text, whether a candidate matches is as good
// as random, and mispredicted branches, not the compares, are the cost.
//
// Text needs only the chain of 3-byte suffixes. Records over a tiny alphabet have long chains full
// of short matches, so they also get chains of 4- and 7-byte suffixes ("levels", each answering
// for a range of lengths), tried from the longest down: a level that finds a match has found the
// answer, since every longer candidate would be in a longer level's chain.
#include "core/DocCodec.h"
#include "core/SimdCompare.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace folidex {

namespace {

constexpr int kMaxDistance = 2044;
constexpr int kMaxLength = 10;
constexpr std::size_t kPad = 16; // readable zero bytes before the record, for 16-byte loads backwards
constexpr int kHashBits = 14;

// The suffix length of a level's chain and the longest match it answers for.
struct Level {
    int lo;
    int hi;
};
constexpr Level kTextLevel = {3, 10};
constexpr Level kDenseLevels[] = {{7, 10}, {4, 6}, {3, 3}};
constexpr int kMaxLevels = 3;
// Positions per distinct 3-byte suffix from which a record counts as dense (text stays below 7),
// judged on its first kDensitySample positions. It only chooses the search, never the result.
constexpr std::size_t kDenseRatio = 12;
constexpr std::size_t kDensitySample = 1024;

// The 16 bytes ending at a given byte; 15 bytes before it are readable.
inline Bytes16 window16(const std::uint8_t* end) {
    return load16(end - 15);
}

// Which of the 16 bytes ending at b differ from the window a: bit 15 for the last pair, bit 0 for
// the pair 15 bytes before it.
inline unsigned differing(Bytes16 a, const std::uint8_t* b) {
    return differing16(a, b - 15);
}

// How many bytes ending at a equal those ending at b, at most cap (0..15).
inline int commonSuffix(Bytes16 a, const std::uint8_t* b, int cap) {
    return __builtin_clz(differing(a, b) | (0x8000u >> cap)) - 16;
}

inline std::uint32_t hashKey(std::uint64_t key) {
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// A match as the search ranks it: length * 4096 + (4095 - distance); 0 is none.
constexpr int rankOf(int distance, int length) {
    return length * 4096 + 4095 - distance;
}
constexpr int rankLength(int rank) {
    return rank >> 12;
}
constexpr int rankDistance(int rank) {
    return 4095 - (rank & 4095);
}

// Scratch space of one thread: the padded record, the chains and the output built back to front,
// with one byte after it that reads as neither a literal run's count nor a plain byte, so the front
// of an empty output needs no test.
struct Workspace {
    std::uint16_t head[1u << kHashBits];
    std::uint16_t prev[kMaxLevels][kDocRecordSize];
    std::uint8_t text[kPad + kDocRecordSize];
    std::uint8_t out[2 * kDocRecordSize + 2 + 1];
};
constexpr std::uint8_t kOutSentinel = 0xFF;

// Made on a thread's first record: as a thread_local object its 70 KB would be zeroed at the start of
// every thread and process, also of those that never compress.
Workspace& threadWorkspace() {
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace)
        workspace.reset(new Workspace);
    return *workspace;
}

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
        const std::size_t distinct = buildChain(n, 3, ws.prev[0]);
        if (n >= 256 && distinct * kDenseRatio < std::min(n, kDensitySample)) {
            m_dense = true;
            m_chains[2] = ws.prev[0];
            for (int i = 0; i < 2; ++i) {
                std::memset(ws.head, 0, sizeof ws.head);
                m_chains[i] = ws.prev[i + 1];
                buildChain(n, kDenseLevels[i].lo, ws.prev[i + 1]);
            }
        } else {
            m_chains[0] = ws.prev[0];
        }
    }

    const std::uint8_t* text() const { return m_s; }

    bool dense() const { return m_dense; }

    // The rank of the match for the bytes ending at window index p, or 0.
    template <bool Dense> int find(int p) const {
        if constexpr (Dense) {
            for (int i = 0; i < 3; ++i) {
                if (const int rank = walk(m_chains[i], kDenseLevels[i], p))
                    return rank;
            }
            return 0;
        } else {
            return walk(m_chains[0], kTextLevel, p);
        }
    }

private:
    // Links every position to the previous one whose suffix of the given length hashes the same
    // (0: none, as position 0 is never a candidate). Returns how many distinct suffixes the first
    // kDensitySample positions have, all the density test needs.
    std::size_t buildChain(std::size_t n, int length, std::uint16_t* prev) {
        std::uint16_t* head = m_ws.head;
        const std::uint8_t* s = m_s;
        const int shift = 8 * (8 - length);
        const int sample = static_cast<int>(std::min(n, kDensitySample));
        const int end = static_cast<int>(n);
        std::size_t distinct = 0;
        int q = 0;
        for (; q < sample; ++q) {
            const std::uint32_t h = hashKey(loadLE64(s + q - 7) >> shift);
            prev[q] = head[h];
            distinct += head[h] == 0;
            head[h] = static_cast<std::uint16_t>(q);
        }
        for (; q + 1 < end; q += 2) {
            const std::uint64_t x = loadLE64(s + q - 6); // the suffixes ending at q and q + 1
            const std::uint32_t h0 = hashKey((x << 8) >> shift);
            const std::uint32_t h1 = hashKey(x >> shift);
            prev[q] = head[h0];
            head[h0] = static_cast<std::uint16_t>(q);
            prev[q + 1] = head[h1];
            head[h1] = static_cast<std::uint16_t>(q + 1);
        }
        for (; q < end; ++q) {
            const std::uint32_t h = hashKey(loadLE64(s + q - 7) >> shift);
            prev[q] = head[h];
            head[h] = static_cast<std::uint16_t>(q);
        }
        return distinct;
    }

    int walk(const std::uint16_t* prev, Level level, int p) const {
        const std::uint8_t* s = m_s;
        // A copy of 3 bytes must start at index 2 or later, so no candidate before index 4 counts.
        const int lowest = std::max(4, p - kMaxDistance);
        int q = prev[p];
        if (q < lowest)
            return 0; // half the positions of text
        const Bytes16 target = window16(s + p);
        const int rankBase = 4095 - p; // + q: 4095 - distance
        const int top = level.hi * 4096;
        int best = 0;
        // Nearer than hi: the distance caps the length (a copy never overlaps what it stands for).
        for (; q > p - level.hi && q >= lowest; q = prev[q]) {
            const int len = std::min({commonSuffix(target, s + q, level.hi), p - q, q - 1});
            best = std::max(best, len * 4096 + rankBase + q);
        }
        // The bulk, where only hi caps it.
        const int uncapped = std::max(lowest, level.hi + 1);
        for (; q >= uncapped && best < top; q = prev[q])
            best = std::max(best, commonSuffix(target, s + q, level.hi) * 4096 + rankBase + q);
        // Near the start of the record, where q - 1 caps it (a copy starts at index 2 or later).
        for (; q >= lowest && best < top; q = prev[q]) {
            const int len = std::min(commonSuffix(target, s + q, level.hi), q - 1);
            best = std::max(best, len * 4096 + rankBase + q);
        }
        return best >= level.lo * 4096 ? best : 0;
    }

    Workspace& m_ws;
    std::uint8_t* m_s;
    bool m_dense = false;
    const std::uint16_t* m_chains[kMaxLevels] = {};
};

// The encoding loop over b[0..n), with find(p) giving the rank of the back-reference at p (0 for
// none). The output grows towards the front from end, where a sentinel byte stands; returns its
// first byte.
template <typename Find> std::uint8_t* encode(const std::uint8_t* b, std::ptrdiff_t n, std::uint8_t* end, Find&& find) {
    std::uint8_t* head = end;
    *end = kOutSentinel;
    auto pair = [&](int distance, int length) {
        const int v = 0x8000 + distance * 8 + (length - 3);
        head -= 2;
        head[0] = static_cast<std::uint8_t>(v >> 8);
        head[1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    std::ptrdiff_t p = n - 1;
    while (p >= 0) {
        const std::uint8_t c = b[p];
        int k = 0;
        while (k < kMaxLength && k < p && b[p - k - 1] == c)
            ++k;
        if (k >= 3) {
            pair(1, k);
            p -= k;
            continue;
        }
        if (const int rank = find(p)) {
            pair(rankDistance(rank), rankLength(rank));
            p -= rankLength(rank);
            continue;
        }
        if (c - 0x09u <= 0x7Fu - 0x09u) {
            // A plain byte, or a space that pairs with the plain byte in front.
            const bool spacePair = c == 0x20 && static_cast<std::uint8_t>(*head - 0x40) < 0x40;
            head[-1] = c;
            *head ^= static_cast<std::uint8_t>(spacePair << 7);
            head -= !spacePair;
        } else if (*head < 8) {
            // The front token is a literal run of fewer than 8: c goes at its head.
            const std::uint8_t count = *head;
            *head = c;
            *--head = static_cast<std::uint8_t>(count + 1);
        } else {
            head -= 2;
            head[0] = 0x01;
            head[1] = c;
        }
        --p;
    }
    return head;
}

void append(Bytes& out, const std::uint8_t* from, const std::uint8_t* end) {
    out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(end - from));
}

} // namespace

std::optional<DocMatch> FindDocMatch(std::string_view b, std::size_t p) {
    if (p >= b.size())
        return std::nullopt;
    // Only the 2044 + 10 bytes before p matter; a window of one record's size holds them.
    const std::size_t start = p + 1 > kDocRecordSize ? p + 1 - kDocRecordSize : 0;
    const Matcher matcher(threadWorkspace(), b.substr(start, p + 1 - start));
    const int at = static_cast<int>(p - start);
    const int rank = matcher.dense() ? matcher.find<true>(at) : matcher.find<false>(at);
    if (rank == 0)
        return std::nullopt;
    return DocMatch{rankDistance(rank), rankLength(rank)};
}

namespace {

// Encodes record and hands take(first, end) the code, valid during the call.
template <typename Take> void encodeRecord(std::string_view record, Take&& take) {
    const std::size_t n = record.size();
    if (n == 0)
        return;
    if (n > kDocRecordSize) {
        // Not a record; still encoded by the same rules, one search at a time.
        Bytes rev(2 * n + 3, '\0');
        std::uint8_t* end = reinterpret_cast<std::uint8_t*>(rev.data()) + 2 * n + 2;
        const std::uint8_t* from = encode(reinterpret_cast<const std::uint8_t*>(record.data()),
                                          static_cast<std::ptrdiff_t>(n), end, [&](std::ptrdiff_t p) {
                                              const auto m = FindDocMatch(record, static_cast<std::size_t>(p));
                                              return m ? rankOf(m->distance, m->length) : 0;
                                          });
        take(from, end);
        return;
    }
    Workspace& ws = threadWorkspace();
    const Matcher matcher(ws, record);
    std::uint8_t* end = ws.out + 2 * kDocRecordSize + 2;
    const auto size = static_cast<std::ptrdiff_t>(n);
    const std::uint8_t* from = matcher.dense()
                                   ? encode(matcher.text(), size, end,
                                            [&](std::ptrdiff_t p) { return matcher.find<true>(static_cast<int>(p)); })
                                   : encode(matcher.text(), size, end,
                                            [&](std::ptrdiff_t p) { return matcher.find<false>(static_cast<int>(p)); });
    take(from, end);
}

} // namespace

void EncodeDocRecord(std::string_view record, Bytes& out) {
    encodeRecord(record, [&](const std::uint8_t* from, const std::uint8_t* end) { append(out, from, end); });
}

std::size_t EncodeDocRecord(std::string_view record, char* out, std::size_t capacity) {
    if (capacity < DocEncodedBound(record.size()))
        return 0;
    std::size_t written = 0;
    encodeRecord(record, [&](const std::uint8_t* from, const std::uint8_t* end) {
        written = static_cast<std::size_t>(end - from);
        std::memcpy(out, from, written);
    });
    return written;
}

Bytes EncodeDocRecord(std::string_view record) {
    Bytes out;
    EncodeDocRecord(record, out);
    return out;
}

} // namespace folidex
