// The SSE2 scan target, which every x86-64 processor has: the block operations on 16-byte vectors.
// simd/avx2.h builds on it.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_SSE2_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_SSE2_H

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../simd.h"
#include "blocks.h"

namespace gfxcommon::simd::sse2 {

// Every byte value in each of 16 lanes (sse2.cpp). A loop's constant vectors are loaded from it,
// where the compiler, which cannot see into it, folds the load into the instruction that uses it:
// a _mm_set1_epi8 it can see it makes from a general register when AVX2 is on, in three
// instructions, each time a loop uses it.
struct alignas(16) Splat {
    unsigned char lanes[16];
};
struct Splats {
    Splat of[256];
};
extern const Splats kSplats;
inline __m128i splat(char byte) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kSplats.of[static_cast<unsigned char>(byte)].lanes));
}

// The bytes from `first` to `first + count - 1`, as all ones: one signed compare, after an add that
// moves `first` to -128 (the bytes outside the range wrap out of it).
template <char first, int count>
__m128i inRange(__m128i bytes) {
    static_assert(count > 0 && count < 128);
    return _mm_cmpgt_epi8(splat(static_cast<char>(-128 + count)),
                          _mm_add_epi8(bytes, splat(static_cast<char>(0x80 - first))));
}

struct Target : CompiledAsIs {
    static constexpr ScanPath kPath = ScanPath::Sse2;
    static constexpr bool kReadsSpansWhole = true;
    static constexpr std::size_t kWidestMove = 16;
    static constexpr bool kEndsTokensInVectors = true;

    using Vector = __m128i;
    static Vector load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
    static void store(void* to, Vector bytes) { _mm_storeu_si128(static_cast<__m128i*>(to), bytes); }
    static Vector zero() { return _mm_setzero_si128(); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector andNot(Vector a, Vector b) { return _mm_andnot_si128(b, a); }
    static Vector exclusive(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector swapHalves(Vector bytes) { return _mm_shuffle_epi32(bytes, 0x4e); }
    static Vector firstBytes(unsigned count) { return load(firstBytesMask(count)); }
    static std::uint64_t low(Vector bytes) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes)); }
    // The high half as an element of the compiler's own vector type, which code compiled for AVX2
    // takes out with one instruction, and SSE2 code with two.
    static std::uint64_t high(Vector bytes) {
        using Halves = std::uint64_t __attribute__((vector_size(16)));
        return reinterpret_cast<Halves>(bytes)[1];
    }
    static Vector equalBytes(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static bool allOnes(Vector bytes) { return _mm_movemask_epi8(bytes) == 0xffff; }
    static Vector lowered(Vector bytes) { return _mm_or_si128(bytes, splat(0x20)); }

    static unsigned notLettersOrDigits(Vector bytes) {
        const __m128i lettersOrDigits = _mm_or_si128(inRange<'a', 26>(lowered(bytes)), inRange<'0', 10>(bytes));
        return static_cast<unsigned>(~_mm_movemask_epi8(lettersOrDigits)) & 0xffffU;
    }

    // With `afterDigits` unset, only the separators whose byte before is no digit: when no key in
    // force ends in a digit, as none of the default keys do, the numbers of a time stamp
    // ("12:00:00") are passed here rather than one by one.
    template <bool afterDigits>
    static std::uint64_t separators(const char* data) {
        std::uint64_t hits = 0;
        for (unsigned i = 0; i < kScanBlock; i += 16) {
            const __m128i bytes = load(data + i);
            const __m128i keySeparators =
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')));
            const __m128i cellSeparators = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))),
                _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
            __m128i separators = _mm_or_si128(keySeparators, cellSeparators);
            if constexpr (!afterDigits) separators = _mm_andnot_si128(inRange<'0', 10>(load(data + i - 1)), separators);
            hits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(separators))} << i;
        }
        return hits;
    }
    static void classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks,
                         const SeparatorFilter& filter) {
        classifyLeavingOutDigits<Target>(text, from, blocks, masks, filter);
    }

    // Each byte lane counts the matches it sees (a compare gives 0xff, minus one, for each), and
    // the lanes are summed before any can wrap. The lanes are a vector of the compiler's own, whose
    // arithmetic every compiler with SSE2's intrinsics has.
    static std::size_t count(const char* data, std::size_t size, char byte) {
        using Lanes = unsigned char __attribute__((vector_size(16)));
        const __m128i wanted = _mm_set1_epi8(byte);
        const auto hits = [&](std::size_t offset) {
            return reinterpret_cast<Lanes>(_mm_cmpeq_epi8(load(data + offset), wanted));
        };
        std::size_t found = 0;
        std::size_t at = 0;
        while (at + 64 <= size) {
            // Four hits a round at most, for at most 63 rounds: at most 252 in a lane.
            Lanes lanes{};
            const std::size_t stop = std::min(size - 63, at + std::size_t{63} * 64);
            for (; at < stop; at += 64) lanes -= (hits(at) + hits(at + 16)) + (hits(at + 32) + hits(at + 48));
            const __m128i sums = _mm_sad_epu8(reinterpret_cast<__m128i>(lanes), _mm_setzero_si128());
            found += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        }
        for (; at < size; ++at) found += data[at] == byte ? 1 : 0;
        return found;
    }

    // A quote, a backslash or a control character (below 0x20, compared as signed bytes after 0x80
    // is added), sixteen bytes at a time.
    static std::size_t stringStop(const char* data, std::size_t size) {
        std::size_t at = 0;
        for (; at + 16 <= size; at += 16) {
            const __m128i bytes = load(data + at);
            const __m128i stops = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                _mm_cmplt_epi8(_mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80))),
                               _mm_set1_epi8(static_cast<char>(0x80 + 0x20))));
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
            if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        return stringStopFrom(data, at, size);
    }
};

}  // namespace gfxcommon::simd::sse2

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_SSE2_H
