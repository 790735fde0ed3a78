// The smallest DOC record encoder.
//
// Any token stream that decodes to the record will do, so the record is parsed as a shortest path:
// positions 0..n are the nodes, every token the format has is an edge from where it starts to where
// its text ends, and its bytes are the edge's cost. Literal runs cost their count byte once for up
// to 8 bytes; as edges, a run of r bytes (1..8) from i to i + r costs 1 + r, which carries the state
// an open run needs without keeping it.
//
// Back-references all cost 2 whatever their distance and length, and one that copies L bytes from
// distance D also copies any shorter prefix of them, so a position needs only the longest copy that
// starts there: the edges to i + 3 .. i + longest. Hash chains over the prefixes find it, walked
// nearest first until a copy of the most a token can take (or the record's end) turns up. The
// distance of the previous position's copy is tried first: inside a repeat it is the answer.
//
// The costs are then settled from the record's end backwards (best[i]: the fewest bytes for the
// text from i on), and the tokens written front to back along the choices made.
#include "core/DocCodec.h"
#include "core/SimdCompare.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#ifdef FOLIDEX_CODEC_WIDE
#include <immintrin.h>
#endif

namespace folidex {

namespace {

constexpr int kMaxDistance = 2047;
constexpr int kMinLength = 3;
constexpr int kMaxLength = 10;
constexpr int kMaxRun = 8;
// Wide enough that few prefixes of a record share a chain: a chain's links to other prefixes cost a
// compare each, and where a walk ends is a branch the processor guesses wrong. Which copy is found
// does not depend on it.
constexpr int kHashBits = 16;
constexpr std::size_t kPad = 16; // readable bytes after the record, for 16-byte loads forward

// How many of the bytes from a equal those from b, at most cap (0..16). 16 bytes from each are
// readable.
inline int commonPrefix(const std::uint8_t* a, const std::uint8_t* b, int cap) {
    return std::countr_zero(differing16(load16(a), b) | (1u << cap));
}

// The chains, of the 6-, 5-, 4- and 3-byte prefixes. Any copy of at least `prefix` bytes starts at
// a position of that prefix's chain, so a chain that gives a copy of that length or more has found
// the longest: the 6-byte chain is walked first, for copies of 6 to 10; where it has none, the 5-byte
// chain until its first copy of 5, the nearest; then the 4-byte one until its first copy of 4, and
// the 3-byte one until its first copy of 3. Few links of a chain lead to other prefixes, so most
// walks end at their first link. (A walk of the 3-byte chain for copies of 4, which text has every
// few positions, went on through all the copies of 3 before them; one of the 5-byte chain for
// copies of 6 or more through every copy of 5.)
constexpr int kLevelPrefixes[] = {6, 5, 4, 3};
constexpr int kLevelCount = 4;

inline std::uint32_t prefixHash(std::uint64_t bytes, int prefix) {
    const std::uint64_t key = bytes << (8 * (8 - prefix));
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kHashBits));
}

// The token chosen at a position: a back-reference of `length` bytes from `distance` back, a plain
// byte, a space pair or a literal run of `length` bytes.
enum Kind : std::uint8_t { Pair, Plain, SpacePair, Run };

// Scratch space of one thread, made on its first record: the record with readable bytes after it,
// the chains, the longest copy at each position, the costs and the choices.
struct Workspace {
    // Per level: position + 1 of the nearest prefix with each hash, and of the one before each
    // position's; 0: none.
    std::uint16_t head[kLevelCount][1u << kHashBits];
    std::uint16_t prev[kLevelCount][kDocRecordSize];
    std::uint8_t text[kDocRecordSize + kPad];
    std::uint8_t longest[kDocRecordSize];
    std::uint16_t distance[kDocRecordSize];
    std::uint16_t best[kDocRecordSize + kMaxRun + 1];
    std::uint8_t kind[kDocRecordSize];
    std::uint8_t length[kDocRecordSize];
    std::uint8_t code[DocEncodedBound(kDocRecordSize) + 16]; // the tokens, and room for wide stores
};

Workspace& threadWorkspace() {
    thread_local std::unique_ptr<Workspace> workspace;
    if (!workspace)
        workspace.reset(new Workspace);
    return *workspace;
}

// Fills longest[i] (0 where no copy of 3 starts) and distance[i] for every position of s[0..n).
void findLongestCopies(Workspace& ws, int n) {
    std::memset(ws.head, 0, sizeof ws.head);
    const std::uint8_t* s = ws.text;
    int lastDistance = 0;
    for (int i = 0; i < n; ++i) {
        const int cap = std::min(kMaxLength, n - i);
        if (cap < kMinLength) {
            ws.longest[i] = 0;
            ws.distance[i] = 0;
            continue;
        }
        // Ranked as length * 4096 + position, so the max is the longest copy and, of those, the
        // nearest; no branch on whether a candidate matches, which is as good as random. Inside a
        // repeat the previous position's distance gives the answer at once.
        int rank = 0;
        if (lastDistance != 0 && lastDistance <= i)
            rank = commonPrefix(s + i, s + i - lastDistance, cap) * 4096 + i - lastDistance;
        const std::uint64_t bytes = loadLE64(s + i);
        const int lowest = std::max(0, i - kMaxDistance);
        std::uint32_t hashes[kLevelCount];
        for (int l = 0; l < kLevelCount; ++l)
            hashes[l] = prefixHash(bytes, kLevelPrefixes[l]);
        // A chain walked nearest first from its head, each candidate ranked, until done says so.
        auto walk = [&](int level, auto done) {
            for (int j = ws.head[level][hashes[level]] - 1; j >= lowest; j = ws.prev[level][j] - 1) {
                const int length = commonPrefix(s + i, s + j, cap);
                rank = std::max(rank, length * 4096 + j);
                if (done(length))
                    break;
            }
        };
        // The previous position's distance ends the search where it gives all ten bytes (or all to
        // the record's end), and where, with no copy of 5, it gives four: the choice made since the
        // first search of this encoder, which looked no further then.
        const int previous = rank;
        if (cap >= 5 && rank < cap * 4096) {
            if (cap >= 6) {
                walk(0, [&](int) { return rank >= cap * 4096; });
                if (rank < 6 * 4096)
                    walk(1, [](int length) { return length >= 5; });
            } else {
                walk(1, [&](int) { return rank >= cap * 4096; });
            }
        }
        if (rank < 5 * 4096 && previous < std::min(4, cap) * 4096) {
            if (cap >= 4)
                walk(2, [](int length) { return length >= 4; });
            if (rank < 4 * 4096)
                walk(3, [](int length) { return length >= 3; });
        }
        for (int l = 0; l < kLevelCount; ++l) {
            ws.prev[l][i] = ws.head[l][hashes[l]];
            ws.head[l][hashes[l]] = static_cast<std::uint16_t>(i + 1);
        }
        const int length = rank >> 12;
        const bool found = length >= kMinLength;
        ws.longest[i] = static_cast<std::uint8_t>(found ? length : 0);
        ws.distance[i] = static_cast<std::uint16_t>(i - (rank & 4095)); // read for every token
        lastDistance = found ? ws.distance[i] : 0;
    }
}

// Settles best[i] and the token chosen at each position, from the end backwards. Of tokens that
// cost the same, the one that covers the most text is taken: fewer tokens decode faster.
void settleCosts(Workspace& ws, int n) {
    const std::uint8_t* s = ws.text;
    std::uint16_t* best = ws.best;
    // best[] beyond n stays high, so runs and copies never reach past the record.
    constexpr std::uint16_t kFar = 0x7FFF;
    best[n] = 0;
    for (int i = n + 1; i <= n + kMaxRun; ++i)
        best[i] = kFar;
    int nextRunByte = n + kMaxRun; // the nearest byte from i on that only a literal run can carry
    for (int i = n - 1; i >= 0; --i) {
        const std::uint8_t c = s[i];
        const bool plain = c - 0x09u <= 0x7Fu - 0x09u;
        if (!plain)
            nextRunByte = i;
        // A literal run of r bytes: 1 + r + best[i + r], the longest of the cheapest. Over bytes that
        // are all plain a run costs one more than the plain bytes would, so it is not tried there.
        int cost = kFar;
        int kind = Run;
        int length = 1;
        if (!plain || nextRunByte < i + kMaxRun) {
            for (int r = 1; r <= kMaxRun; ++r) {
                const int via = 1 + r + best[i + r];
                if (via <= cost) {
                    cost = via;
                    length = r;
                }
            }
        }
        if (plain && 1 + best[i + 1] <= cost) {
            cost = 1 + best[i + 1];
            kind = Plain;
            length = 1;
        }
        if (c == 0x20 && i + 1 < n && s[i + 1] - 0x40u < 0x40u && 1 + best[i + 2] <= cost) {
            cost = 1 + best[i + 2];
            kind = SpacePair;
            length = 2;
        }
        for (int l = kMinLength; l <= ws.longest[i]; ++l) {
            if (2 + best[i + l] <= cost) {
                cost = 2 + best[i + l];
                kind = Pair;
                length = l;
            }
        }
        best[i] = static_cast<std::uint16_t>(cost);
        ws.kind[i] = static_cast<std::uint8_t>(kind);
        ws.length[i] = static_cast<std::uint8_t>(length);
    }
}

#ifdef FOLIDEX_CODEC_WIDE
// The same choices as settleCosts, without a branch on the text. Each candidate is one number, its
// cost above five bits that rank it among those of the same cost (the one settleCosts keeps has the
// lowest), so the choice is a minimum. Each position's cost depends on the one after it, so that
// chain is kept to a few instructions: the candidates that reach three or more bytes ahead (copies,
// runs of 3..8) are ranked with one PHMINPOSUW each over the costs from i + 3 to i + 10, held in a
// register with the farthest in lane 0, so that of equal costs the longest token wins.
constexpr int kRankBits = 5;
// Ranks: a copy of l bytes 10 - l, a space pair 8, a plain byte 9, a run of r bytes 18 - r.
constexpr int kRankSpacePair = 8;
constexpr int kRankPlain = 9;
constexpr int kRankRun8 = 10;

struct Choice {
    std::uint8_t kind;
    std::uint8_t length;
};
constexpr Choice choiceOfRank(int rank) {
    if (rank < kRankSpacePair)
        return {Pair, static_cast<std::uint8_t>(kMaxLength - rank)};
    if (rank == kRankSpacePair)
        return {SpacePair, 2};
    if (rank == kRankPlain)
        return {Plain, 1};
    return {Run, static_cast<std::uint8_t>(kRankRun8 + kMaxRun - rank)};
}
template <std::size_t... R> constexpr auto choicesOfRanks(std::index_sequence<R...>) {
    return std::array<Choice, sizeof...(R)>{choiceOfRank(static_cast<int>(R))...};
}
constexpr auto kChoices = choicesOfRanks(std::make_index_sequence<kRankRun8 + kMaxRun>());

// Lanes q (0..7) of the costs ahead hold best[i + 10 - q], doubled: a copy of l = 10 - q bytes adds
// 2 to its cost, a run of r = 10 - q bytes (3..8) 1 + r, and a run's doubled cost is made odd, so
// that one PHMINPOSUW ranks copies and runs together: the cheapest, a copy before a run, and of those
// the longest (the lowest lane). Lanes out of reach saturate.
struct AheadCosts {
    alignas(16) std::uint16_t add[kMaxLength + 1][8];
    constexpr AheadCosts() : add{} {
        for (int longest = 0; longest <= kMaxLength; ++longest) {
            for (int q = 0; q < 8; ++q) {
                const int l = kMaxLength - q;
                add[longest][q] = l <= longest && l >= kMinLength ? 2 * 2
                                  : l <= kMaxRun                  ? static_cast<std::uint16_t>(2 * (1 + l) + 1)
                                                                  : 0xFFFF;
            }
        }
    }
};
constexpr AheadCosts kAheadCosts;

FOLIDEX_CODEC_WIDE_TARGET void settleCostsWide(Workspace& ws, int n) {
    const std::uint8_t* s = ws.text;
    constexpr int kFar = 0x3FFF; // doubled, it still fits a lane
    constexpr int kRankMask = (1 << kRankBits) - 1;
    // Per position, what its own byte adds to the cost after it (plain or a run of one, ranked) and
    // whether a space pair starts there: worked out 16 at a time before the loop.
    alignas(16) std::uint8_t self[kDocRecordSize + 16];
    alignas(16) std::uint8_t spacePair[kDocRecordSize + 16];
    for (int i = 0; i < n; i += 16) {
        const __m128i c = load16(s + i);
        const __m128i next = load16(s + i + 1);
        const __m128i plain = _mm_cmpgt_epi8(c, _mm_set1_epi8(8)); // 0x09..0x7F: bytes from 0x80 are negative
        constexpr int kSelfRun = 2 << kRankBits | (kRankRun8 + kMaxRun - 1);
        constexpr int kSelfPlain = 1 << kRankBits | kRankPlain;
        _mm_store_si128(
            reinterpret_cast<__m128i*>(self + i),
            _mm_sub_epi8(_mm_set1_epi8(kSelfRun), _mm_and_si128(plain, _mm_set1_epi8(kSelfRun - kSelfPlain))));
        const __m128i space =
            _mm_and_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(0x20)), _mm_cmpgt_epi8(next, _mm_set1_epi8(0x3F)));
        _mm_store_si128(reinterpret_cast<__m128i*>(spacePair + i), _mm_and_si128(space, _mm_set1_epi8(1)));
    }
    __m128i ahead = _mm_set1_epi16(2 * kFar);
    int b1 = 0;    // best[i + 1], ranked
    int b2 = kFar; // best[i + 2]
    for (int i = n - 1; i >= 0; --i) {
        const auto lanes = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_minpos_epu16(
            _mm_adds_epu16(ahead, _mm_load_si128(reinterpret_cast<const __m128i*>(kAheadCosts.add[ws.longest[i]]))))));
        // Copies rank by their lane, runs of r bytes 18 - r = 8 + lane.
        const auto lane = static_cast<int>(lanes >> 16);
        int chosen = static_cast<int>((lanes & 0xFFFF) >> 1) << kRankBits | (lane + 8 * static_cast<int>(lanes & 1));
        chosen = std::min(chosen, (3 + b2) << kRankBits | (kRankRun8 + kMaxRun - 2));
        chosen = std::min(chosen, ((1 + b2) << kRankBits | kRankSpacePair) + ((1 - spacePair[i]) << 30));
        chosen = std::min(chosen, (b1 & ~kRankMask) + self[i]);
        const Choice choice = kChoices[static_cast<std::size_t>(chosen & kRankMask)];
        ws.kind[i] = choice.kind;
        ws.length[i] = choice.length;
        ahead = _mm_insert_epi16(_mm_srli_si128(ahead, 2), 2 * b2, 7);
        b2 = b1 >> kRankBits;
        b1 = chosen;
    }
    ws.best[0] = static_cast<std::uint16_t>(b1 >> kRankBits);
}
#endif

} // namespace

namespace {

// The shortest parse of record (1..4096 bytes) settled in the thread's workspace; best[0] is the
// size of its code.
Workspace& settle(std::string_view record) {
    const int n = static_cast<int>(record.size());
    Workspace& ws = threadWorkspace();
    std::memcpy(ws.text, record.data(), record.size());
    std::memset(ws.text + n, 0, kPad);
    findLongestCopies(ws, n);
#ifdef FOLIDEX_CODEC_WIDE
    if (codecWideProcessor()) {
        settleCostsWide(ws, n);
        return ws;
    }
#endif
    settleCosts(ws, n);
    return ws;
}

// The tokens of a settled record of n bytes, written front to back at o (best[0] bytes).
// Written without a branch on the token's kind, which is as good as random: each token's first
// two bytes are chosen among the kinds', and nine bytes stored for every one, into the workspace
// (the last token's spare bytes would fall past the caller's buffer).
void writeTokens(Workspace& ws, int n, char* to) {
    const std::uint8_t* s = ws.text;
    std::uint8_t* o = ws.code;
    for (int i = 0; i < n;) {
        const int length = ws.length[i];
        const int kind = ws.kind[i];
        const int v = 0x8000 + ws.distance[i] * 8 + (length - kMinLength);
        // A run: its count, then its bytes; the others' first byte is overwritten.
        std::memcpy(o + 1, s + i, 8);
        const std::uint8_t first[4] = {static_cast<std::uint8_t>(v >> 8), s[i],
                                       static_cast<std::uint8_t>(s[i + 1] ^ 0x80), static_cast<std::uint8_t>(length)};
        o[0] = first[kind];
        if (kind == Pair)
            o[1] = static_cast<std::uint8_t>(v & 0xFF);
        constexpr int kBase[4] = {2, 1, 1, 1};
        o += kBase[kind] + (kind == Run ? length : 0);
        i += length;
    }
    std::memcpy(to, ws.code, static_cast<std::size_t>(o - ws.code));
}

} // namespace

void EncodeDocRecordSmallest(std::string_view record, Bytes& out) {
    // Not a record: each 4096 bytes on their own, so no copy reaches into the slice before.
    for (std::size_t at = 0; at < record.size(); at += kDocRecordSize) {
        const std::string_view slice = record.substr(at, kDocRecordSize);
        Workspace& ws = settle(slice);
        const std::size_t from = out.size();
        out.resize(from + ws.best[0]);
        writeTokens(ws, static_cast<int>(slice.size()), out.data() + from);
    }
}

std::size_t EncodeDocRecordSmallest(std::string_view record, char* out, std::size_t capacity) {
    if (capacity < DocEncodedBound(record.size()))
        return 0;
    std::size_t written = 0;
    for (std::size_t at = 0; at < record.size(); at += kDocRecordSize) {
        const std::string_view slice = record.substr(at, kDocRecordSize);
        Workspace& ws = settle(slice);
        writeTokens(ws, static_cast<int>(slice.size()), out + written);
        written += ws.best[0];
    }
    return written;
}

Bytes EncodeDocRecordSmallest(std::string_view record) {
    Bytes out;
    EncodeDocRecordSmallest(record, out);
    return out;
}

} // namespace folidex
