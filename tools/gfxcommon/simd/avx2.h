// The AVX2 scan target: SSE2's block operations, compiled with AVX2's three-operand instructions,
// and a classification that leaves out, 32 bytes at a time, every separator whose byte before
// cannot end a key. Its code is marked target("avx2,bmi,bmi2") rather than built from a file
// compiled with -mavx2, whose inline library code the linker could hand to the other paths; it runs
// only where the processor reports the three (simd.cpp), as every AVX2 processor does. BMI's
// instructions (a lowest bit cleared, a shift by a count in any register) take about 3% off the
// scan of a line with keys.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_AVX2_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_AVX2_H

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../simd.h"
#include "blocks.h"
#include "sse2.h"

#define GFXCOMMON_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2")))

namespace gfxcommon::simd::avx2 {

// The separators of the 32 bytes at `at` whose byte before is in the set of the nibble tables
// (SeparatorFilter): a byte's low nibble selects a set of high nibbles, and its high nibble one bit
// of it (none for a byte of 0x80 or above).
GFXCOMMON_TARGET_AVX2 inline std::uint32_t candidates(const char* at, __m256i lowTable) {
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i highBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32,
                                             64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    // '=', ':', '|' and a tab have four different low nibbles: one lookup by it, compared back (a
    // byte of 0x80 or above looks up 0, which it is not); ',' shares its low nibble with '|'.
    const __m256i byLowNibble = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', ':', -1, '|', '=', -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', ':', -1, '|', '=', -1, -1);
    const __m256i separators = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(byLowNibble, bytes), bytes),
                                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
    const __m256i lows = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(before, nibble));
    const __m256i highs = _mm256_shuffle_epi8(highBit, _mm256_and_si256(_mm256_srli_epi16(before, 4), nibble));
    const __m256i outside = _mm256_cmpeq_epi8(_mm256_and_si256(lows, highs), _mm256_setzero_si256());
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(outside, separators)));
}

struct Target : sse2::Target {
    static constexpr ScanPath kPath = ScanPath::Avx2;
    static constexpr std::size_t kWidestMove = 32;

    [[gnu::noinline]] GFXCOMMON_TARGET_AVX2 static void classify(std::string_view text, std::size_t from,
                                                                 std::size_t blocks, std::uint64_t* masks,
                                                                 const SeparatorFilter& filter) {
        const __m256i lowTable = _mm256_broadcastsi128_si256(load(filter.beforeByLowNibble.data()));
        classifyBlocks(text, from, blocks, masks, [&](const char* data) GFXCOMMON_TARGET_AVX2 {
            return std::uint64_t{candidates(data, lowTable)} | std::uint64_t{candidates(data + 32, lowTable)} << 32;
        });
    }

    // How many of the `size` bytes at `data` are `byte`, 128 a round: each byte lane counts the
    // matches it sees (a compare gives 0xff, minus one, for each), and the lanes are summed before
    // any can wrap; SSE2 takes the last bytes.
    GFXCOMMON_TARGET_AVX2 static std::size_t count(const char* data, std::size_t size, char byte) {
        const __m256i wanted = _mm256_set1_epi8(byte);
        const auto hits = [&](std::size_t offset) GFXCOMMON_TARGET_AVX2 {
            return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + offset)), wanted);
        };
        std::size_t found = 0;
        std::size_t at = 0;
        while (at + 128 <= size) {
            // Four hits a round at most, for at most 63 rounds: at most 252 in a lane.
            __m256i lanes = _mm256_setzero_si256();
            const std::size_t stop = std::min(size - 127, at + std::size_t{63} * 128);
            for (; at < stop; at += 128) {
                const __m256i round = _mm256_add_epi8(_mm256_add_epi8(hits(at), hits(at + 32)),
                                                      _mm256_add_epi8(hits(at + 64), hits(at + 96)));
                lanes = _mm256_sub_epi8(lanes, round);
            }
            const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
            found += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
                     static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
                     static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
                     static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
        }
        return found + sse2::Target::count(data + at, size - at, byte);
    }

    // Runs `code` (which must be inlined: an always_inline lambda) compiled for AVX2.
    template <typename Code>
    GFXCOMMON_TARGET_AVX2 static void compiled(Code&& code) {
        code();
    }
};

}  // namespace gfxcommon::simd::avx2

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_AVX2_H
