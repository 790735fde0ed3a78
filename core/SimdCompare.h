#pragma once
// The byte compares the DOC codec's hot loops share: 16 bytes against 16 others, and the classes of
// 64 token bytes. SSE2 where the compiler offers it (every x86-64 build), plain C++ elsewhere and
// with FOLIDEX_CODEC_PORTABLE, so tests can check that path too.
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(FOLIDEX_CODEC_PORTABLE)
#include <emmintrin.h>
#define FOLIDEX_CODEC_SSE2 1
#endif

// A hot function built once for the baseline processor and once for x86-64-v3 (POPCNT, BMI1/2,
// LZCNT, AVX2), the loader choosing when the program starts: the package runs on any x86-64.
#if defined(FOLIDEX_CODEC_SSE2) && defined(__x86_64__) && defined(__linux__)
#define FOLIDEX_CODEC_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define FOLIDEX_CODEC_CLONES
#endif

// A second body of a hot function written with the instructions of AVX2 processors (SSE4.1, AVX2,
// BMI1/2, POPCNT), called where codecWideProcessor() says the processor has them.
#ifdef FOLIDEX_CODEC_SSE2
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FOLIDEX_CODEC_WIDE 1
#define FOLIDEX_CODEC_WIDE_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif
#endif

namespace folidex {

#ifdef FOLIDEX_CODEC_WIDE
inline bool codecWideProcessor() {
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return wide;
}
#endif

inline std::uint64_t loadLE64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

#ifdef FOLIDEX_CODEC_SSE2
using Bytes16 = __m128i;
inline Bytes16 load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Bit i set where a[i] and b[i] differ.
inline unsigned differing16(Bytes16 a, const std::uint8_t* b) {
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, load16(b)))) & 0xFFFFu;
}
#else
using Bytes16 = const std::uint8_t*;
inline Bytes16 load16(const std::uint8_t* p) {
    return p;
}
// Bit i for each nonzero byte i of x.
inline unsigned nonzeroBytes(std::uint64_t x) {
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    x &= 0x0101010101010101ull;
    return static_cast<unsigned>((x * 0x0102040810204080ull) >> 56);
}
inline unsigned differing16(Bytes16 a, const std::uint8_t* b) {
    return nonzeroBytes(loadLE64(a) ^ loadLE64(b)) | nonzeroBytes(loadLE64(a + 8) ^ loadLE64(b + 8)) << 8;
}
#endif

// The classes of 64 token bytes, bit i for byte i.
struct ByteClasses {
    std::uint64_t high;  // 0x80..0xFF: pairs and space pairs
    std::uint64_t pairs; // 0x80..0xBF
    std::uint64_t runs;  // 0x01..0x08: literal runs
};

inline ByteClasses classifyTokenBytes(const std::uint8_t* p) {
    ByteClasses m{0, 0, 0};
#ifdef FOLIDEX_CODEC_SSE2
    for (int k = 0; k < 4; ++k) {
        const __m128i x = load16(p + 16 * k);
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

} // namespace folidex
