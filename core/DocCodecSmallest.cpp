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
constexpr int kHashBits = 15;
constexpr std::size_t kPad = 16; // readable bytes after the record, for 16-byte loads forward

// How many of the bytes from a equal those from b, at most cap (0..16). 16 bytes from each are
// readable.
inline int commonPrefix(const std::uint8_t* a, const std::uint8_t* b, int cap) {
    return std::countr_zero(differing16(load16(a), b) | (1u << cap));
}

// The chains: of the 5- and 3-byte prefixes, each answering for the copies of a range of lengths.
// Any copy of at least `prefix` bytes starts at a position of that prefix's chain, so a chain that
// gives a copy of that length or more has found the longest: the 5-byte chain is walked first, and
// the 3-byte one only when it finds none, and only until a copy of 4. In text the chains of 3-byte
// prefixes are long and mostly give copies of 3 or 4; of the splits tried (7/4/3, 6/3, 5/3, 4/3)
// this one is the fastest on prose and on technical text alike.
struct Level {
    int prefix;
    int top; // the longest copy its chain has to find; longer ones are a longer prefix's
};
constexpr Level kLevels[] = {{5, kMaxLength}, {3, 4}};
constexpr int kLevelCount = 2;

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
            hashes[l] = prefixHash(bytes, kLevels[l].prefix);
        for (int l = 0; l < kLevelCount; ++l) {
            if (kLevels[l].prefix > cap)
                continue;
            const int top = std::min(kLevels[l].top, cap) * 4096;
            if (rank >= top)
                break;
            const std::uint16_t* prev = ws.prev[l];
            for (int j = ws.head[l][hashes[l]] - 1; j >= lowest && rank < top; j = prev[j] - 1)
                rank = std::max(rank, commonPrefix(s + i, s + j, cap) * 4096 + j);
            if (rank >= kLevels[l].prefix * 4096)
                break;
        }
        for (int l = 0; l < kLevelCount; ++l) {
            ws.prev[l][i] = ws.head[l][hashes[l]];
            ws.head[l][hashes[l]] = static_cast<std::uint16_t>(i + 1);
        }
        const int length = rank >> 12;
        if (length >= kMinLength) {
            ws.longest[i] = static_cast<std::uint8_t>(length);
            ws.distance[i] = static_cast<std::uint16_t>(i - (rank & 4095));
            lastDistance = ws.distance[i];
        } else {
            ws.longest[i] = 0;
            lastDistance = 0;
        }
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

FOLIDEX_CODEC_WIDE_TARGET void settleCostsWide(Workspace& ws, int n) {
    const std::uint8_t* s = ws.text;
    constexpr int kFar = 0x7FFF;
    // Lanes q of copies of l = 10 - q bytes: those beyond the longest copy are out of reach.
    alignas(16) static constexpr std::uint16_t kBeyond[kMaxLength + 1][8] = {
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0},
        {0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0},
        {0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0},
        {0xFFFF, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    // Runs of r = 10 - q bytes (3..8) cost 1 + r on top; lanes 0 and 1 (9 and 10) saturate away.
    const __m128i runCost = _mm_setr_epi16(-1, -1, 9, 8, 7, 6, 5, 4);
    // Lane q holds best[i + 10 - q]; positions past n cost kFar.
    __m128i ahead = _mm_set1_epi16(kFar);
    int b1 = 0;    // best[i + 1], ranked
    int b2 = kFar; // best[i + 2]
    for (int i = n - 1; i >= 0; --i) {
        const int c = s[i];
        const bool plain = static_cast<unsigned>(c - 0x09) <= 0x7Fu - 0x09u;
        const auto copies = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_minpos_epu16(
            _mm_or_si128(ahead, _mm_load_si128(reinterpret_cast<const __m128i*>(kBeyond[ws.longest[i]]))))));
        const auto runs = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_adds_epu16(ahead, runCost))));
        // The lane is the rank, for copies; runs of r bytes rank 18 - r = 8 + lane.
        int ahead3 = static_cast<int>(((copies & 0xFFFF) + 2) << kRankBits | copies >> 16);
        ahead3 = std::min(ahead3, static_cast<int>((runs & 0xFFFF) << kRankBits | (kRankRun8 - 2 + (runs >> 16))));
        ahead3 = std::min(ahead3, (3 + b2) << kRankBits | (kRankRun8 + kMaxRun - 2));
        const bool spacePair = (c == 0x20) & (static_cast<unsigned>(s[i + 1] - 0x40) < 0x40u);
        ahead3 = std::min(ahead3, spacePair ? (1 + b2) << kRankBits | kRankSpacePair : INT32_MAX);
        // The byte itself: plain, or a run of one.
        const int self = (b1 & ~((1 << kRankBits) - 1)) +
                         (plain ? (1 << kRankBits | kRankPlain) : (2 << kRankBits | (kRankRun8 + kMaxRun - 1)));
        const int chosen = std::min(ahead3, self);
        const Choice choice = kChoices[static_cast<std::size_t>(chosen & ((1 << kRankBits) - 1))];
        ws.best[i] = static_cast<std::uint16_t>(chosen >> kRankBits);
        ws.kind[i] = choice.kind;
        ws.length[i] = choice.length;
        ahead = _mm_insert_epi16(_mm_srli_si128(ahead, 2), b2, 7);
        b2 = b1 >> kRankBits;
        b1 = chosen;
    }
}
#endif

} // namespace

namespace {

// The shortest parse of record (1..4096 bytes) settled in the thread's workspace; best[0] is the
// size of its code.
const Workspace& settle(std::string_view record) {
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
void writeTokens(const Workspace& ws, int n, char* o) {
    const std::uint8_t* s = ws.text;
    for (int i = 0; i < n;) {
        const int length = ws.length[i];
        switch (ws.kind[i]) {
        case Pair: {
            const int v = 0x8000 + ws.distance[i] * 8 + (length - kMinLength);
            *o++ = static_cast<char>(v >> 8);
            *o++ = static_cast<char>(v & 0xFF);
            break;
        }
        case Plain:
            *o++ = static_cast<char>(s[i]);
            break;
        case SpacePair:
            *o++ = static_cast<char>(s[i + 1] ^ 0x80);
            break;
        default:
            *o++ = static_cast<char>(length);
            std::memcpy(o, s + i, static_cast<std::size_t>(length));
            o += length;
            break;
        }
        i += length;
    }
}

} // namespace

void EncodeDocRecordSmallest(std::string_view record, Bytes& out) {
    // Not a record: each 4096 bytes on their own, so no copy reaches into the slice before.
    for (std::size_t at = 0; at < record.size(); at += kDocRecordSize) {
        const std::string_view slice = record.substr(at, kDocRecordSize);
        const Workspace& ws = settle(slice);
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
        const Workspace& ws = settle(slice);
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
