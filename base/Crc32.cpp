// Three ways to the same CRC-32.
//
// The reference walks the bytes one at a time through a 256-entry table. Slicing-by-16 looks up
// sixteen bytes at once in sixteen tables, where table k holds the CRC of a byte followed by k zero
// bytes, and xors the results: about four times the reference's speed on any processor.
//
// On x86-64 with PCLMULQDQ, the carry-less multiply path treats the message as a polynomial over
// GF(2) and folds it 64 bytes per step: four 128-bit accumulators are each multiplied by
// x^(512±32) mod P and xored into the next 64 bytes, which keeps the multipliers busy without
// waiting on one another. At the end the four lanes fold into one, 128 bits reduce to 64, and a
// Barrett reduction gives the 32-bit remainder. The constants are those of Intel's "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ Instruction", bit-reflected for this CRC.
// Bytes that do not fill a 16-byte block go through slicing-by-16. The path is compiled with
// function-level target attributes and chosen at run time, so the build needs no -m flags.
//
// Every implementation works on the inner register (the complement of the CRC) and exchanges the
// finished CRC with its callers, so any of them can continue what another began.

#include "base/Crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VESK_CRC32_CLMUL 1
#include <immintrin.h>
#endif

namespace vesk {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

using Tables = std::array<std::array<uint32_t, 256>, 16>;

// Built once, by the compiler.
constexpr Tables makeTables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
        }
        t[0][i] = c;
    }
    for (size_t i = 0; i < 256; ++i) {
        for (size_t k = 1; k < t.size(); ++k) {
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
        }
    }
    return t;
}

alignas(64) constexpr Tables kTables = makeTables();

inline uint32_t byteStep(uint32_t state, uint8_t byte)
{
    return (state >> 8) ^ kTables[0][(state ^ byte) & 0xFFu];
}

// Little-endian 32-bit word; compiles to one load on little-endian processors.
inline uint32_t loadLe32(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint32_t referenceState(uint32_t state, const uint8_t* p, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        state = byteStep(state, p[i]);
    }
    return state;
}

uint32_t slicingState(uint32_t state, const uint8_t* p, size_t len)
{
    const auto& t = kTables;
    while (len >= 16) {
        const uint32_t w0 = loadLe32(p) ^ state;
        const uint32_t w1 = loadLe32(p + 4);
        const uint32_t w2 = loadLe32(p + 8);
        const uint32_t w3 = loadLe32(p + 12);
        state = t[15][w0 & 0xFFu] ^ t[14][(w0 >> 8) & 0xFFu] ^ t[13][(w0 >> 16) & 0xFFu]
                ^ t[12][w0 >> 24] ^ t[11][w1 & 0xFFu] ^ t[10][(w1 >> 8) & 0xFFu]
                ^ t[9][(w1 >> 16) & 0xFFu] ^ t[8][w1 >> 24] ^ t[7][w2 & 0xFFu]
                ^ t[6][(w2 >> 8) & 0xFFu] ^ t[5][(w2 >> 16) & 0xFFu] ^ t[4][w2 >> 24]
                ^ t[3][w3 & 0xFFu] ^ t[2][(w3 >> 8) & 0xFFu] ^ t[1][(w3 >> 16) & 0xFFu]
                ^ t[0][w3 >> 24];
        p += 16;
        len -= 16;
    }
    return referenceState(state, p, len);
}

uint32_t updateReference(uint32_t crc, const void* data, size_t len)
{
    return ~referenceState(~crc, static_cast<const uint8_t*>(data), len);
}

uint32_t updateSlicing(uint32_t crc, const void* data, size_t len)
{
    return ~slicingState(~crc, static_cast<const uint8_t*>(data), len);
}

#ifdef VESK_CRC32_CLMUL

// Below this many bytes the set-up and final reduction of the folding cost more than they save.
constexpr size_t kClmulMinimum = 64;

#define VESK_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

VESK_CLMUL_TARGET inline __m128i load128(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Carries the 128-bit lane a some distance further along the message (multiplies it by x^distance
// mod P) and xors it into next, the lane found there. k holds the two halves' factors,
// x^(distance+32) mod P for the low 64 bits and x^(distance-32) mod P for the high 64 bits, both
// bit-reflected as the reflected multiply needs.
VESK_CLMUL_TARGET inline __m128i fold(__m128i a, __m128i k, __m128i next)
{
    const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// len must be at least 64 and a multiple of 16.
VESK_CLMUL_TARGET uint32_t clmulState(uint32_t state, const uint8_t* p, size_t len)
{
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4); // 512 bits on
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0); // 128 bits on
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);              // 64 bits on
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641); // mu, P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_xor_si128(load128(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load128(p + 16);
    __m128i x3 = load128(p + 32);
    __m128i x4 = load128(p + 48);
    p += 64;
    len -= 64;

    while (len >= 64) {
        x1 = fold(x1, k1k2, load128(p));
        x2 = fold(x2, k1k2, load128(p + 16));
        x3 = fold(x3, k1k2, load128(p + 32));
        x4 = fold(x4, k1k2, load128(p + 48));
        p += 64;
        len -= 64;
    }

    x1 = fold(x1, k3k4, x2);
    x1 = fold(x1, k3k4, x3);
    x1 = fold(x1, k3k4, x4);
    while (len >= 16) {
        x1 = fold(x1, k3k4, load128(p));
        p += 16;
        len -= 16;
    }

    // 128 bits to 64.
    __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
    x2r = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, low32);
    x1 = _mm_clmulepi64_si128(x1, k5, 0x00);
    x1 = _mm_xor_si128(x1, x2r);

    // Barrett reduction to 32 bits.
    __m128i t = _mm_and_si128(x1, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x10);
    t = _mm_and_si128(t, low32);
    t = _mm_clmulepi64_si128(t, poly, 0x00);
    x1 = _mm_xor_si128(x1, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

uint32_t updateClmul(uint32_t crc, const void* data, size_t len)
{
    const auto* p = static_cast<const uint8_t*>(data);
    uint32_t state = ~crc;
    if (len >= kClmulMinimum) {
        const size_t blocks = len & ~size_t{15};
        state = clmulState(state, p, blocks);
        p += blocks;
        len -= blocks;
    }
    return ~slicingState(state, p, len);
}

bool clmulSupported()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif // VESK_CRC32_CLMUL

} // namespace

std::vector<Crc32Implementation> crc32Implementations()
{
    std::vector<Crc32Implementation> result{{"reference", updateReference},
                                            {"slicing16", updateSlicing}};
#ifdef VESK_CRC32_CLMUL
    if (clmulSupported()) {
        result.push_back({"clmul", updateClmul});
    }
#endif
    return result;
}

uint32_t crc32Update(uint32_t crc, const void* data, size_t len)
{
    static const auto update = crc32Implementations().back().update;
    return update(crc, data, len);
}

} // namespace vesk
