// The NEON scan target, which every aarch64 processor has: the block operations on 16-byte vectors.
// A compare's lanes are gathered into bits by weighting each lane with its bit and adding across.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_NEON_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_NEON_H

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../simd.h"
#include "blocks.h"

namespace gfxcommon::simd::neon {

struct Target : CompiledAsIs {
    static constexpr ScanPath kPath = ScanPath::Neon;
    static constexpr bool kReadsSpansWhole = true;
    static constexpr std::size_t kWidestMove = 16;
    static constexpr bool kEndsTokensInVectors = true;

    using Vector = uint8x16_t;
    static Vector load(const void* at) { return vld1q_u8(static_cast<const std::uint8_t*>(at)); }
    static void store(void* to, Vector bytes) { vst1q_u8(static_cast<std::uint8_t*>(to), bytes); }
    static Vector zero() { return vdupq_n_u8(0); }
    static Vector both(Vector a, Vector b) { return vandq_u8(a, b); }
    static Vector andNot(Vector a, Vector b) { return vbicq_u8(a, b); }
    static Vector exclusive(Vector a, Vector b) { return veorq_u8(a, b); }
    static Vector swapHalves(Vector bytes) { return vextq_u8(bytes, bytes, 8); }
    static Vector firstBytes(unsigned count) { return load(firstBytesMask(count)); }
    static std::uint64_t low(Vector bytes) { return vgetq_lane_u64(vreinterpretq_u64_u8(bytes), 0); }
    static std::uint64_t high(Vector bytes) { return vgetq_lane_u64(vreinterpretq_u64_u8(bytes), 1); }
    static Vector equalBytes(Vector a, Vector b) { return vceqq_u8(a, b); }
    static bool allOnes(Vector bytes) { return vminvq_u8(bytes) == 0xff; }
    static Vector lowered(Vector bytes) { return vorrq_u8(bytes, vdupq_n_u8(0x20)); }

    // The bytes from `first` to `first + count - 1`, as all ones: below `count` once `first` is
    // taken away (the bytes below it wrap past it).
    template <unsigned char first, unsigned char count>
    static Vector inRange(Vector bytes) {
        return vcltq_u8(vsubq_u8(bytes, vdupq_n_u8(first)), vdupq_n_u8(count));
    }
    // Each lane's bit, for gathering a compare's lanes into a mask.
    static Vector laneBits() {
        static constexpr std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        return vld1q_u8(kBits);
    }
    // A bit for each of the sixteen lanes that is all ones.
    static unsigned bits(Vector lanes) {
        const uint8x16_t weighted = vandq_u8(lanes, laneBits());
        return static_cast<unsigned>(vaddv_u8(vget_low_u8(weighted))) |
               static_cast<unsigned>(vaddv_u8(vget_high_u8(weighted))) << 8;
    }

    static unsigned notLettersOrDigits(Vector bytes) {
        return bits(vmvnq_u8(vorrq_u8(inRange<'a', 26>(lowered(bytes)), inRange<'0', 10>(bytes))));
    }

    // With `afterDigits` unset, only the separators whose byte before is no digit, as on SSE2.
    template <bool afterDigits>
    static std::uint64_t separators(const char* data) {
        uint8x16_t lanes[kScanBlock / 16];
        for (unsigned i = 0; i < kScanBlock; i += 16) {
            const uint8x16_t bytes = load(data + i);
            uint8x16_t separators = vdupq_n_u8(0);
            for (const char separator : kSeparatorBytes) {
                separators = vorrq_u8(separators, vceqq_u8(bytes, vdupq_n_u8(static_cast<std::uint8_t>(separator))));
            }
            if constexpr (!afterDigits) separators = vbicq_u8(separators, inRange<'0', 10>(load(data + i - 1)));
            lanes[i / 16] = vandq_u8(separators, laneBits());
        }
        // Three rounds of pairwise adds gather the 64 weighted lanes into eight bytes of bits.
        uint8x16_t sums = vpaddq_u8(vpaddq_u8(lanes[0], lanes[1]), vpaddq_u8(lanes[2], lanes[3]));
        sums = vpaddq_u8(sums, sums);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
    }
    static void classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks,
                         const SeparatorFilter& filter) {
        classifyLeavingOutDigits<Target>(text, from, blocks, masks, filter);
    }

    // Each byte lane counts its matches (a compare gives 0xff, minus one, for each), summed across
    // before any lane can wrap.
    static std::size_t count(const char* data, std::size_t size, char byte) {
        const uint8x16_t wanted = vdupq_n_u8(static_cast<std::uint8_t>(byte));
        std::size_t found = 0;
        std::size_t at = 0;
        while (at + 16 <= size) {
            uint8x16_t lanes = vdupq_n_u8(0);
            const std::size_t stop = std::min(size - 15, at + std::size_t{255} * 16);
            for (; at < stop; at += 16) lanes = vsubq_u8(lanes, vceqq_u8(load(data + at), wanted));
            found += vaddlvq_u8(lanes);
        }
        for (; at < size; ++at) found += data[at] == byte ? 1 : 0;
        return found;
    }

    static std::size_t stringStop(const char* data, std::size_t size) {
        std::size_t at = 0;
        for (; at + 16 <= size; at += 16) {
            const uint8x16_t bytes = load(data + at);
            const uint8x16_t stops =
                vorrq_u8(vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('"')), vceqq_u8(bytes, vdupq_n_u8('\\'))),
                         vcltq_u8(bytes, vdupq_n_u8(0x20)));
            const unsigned mask = bits(stops);
            if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(mask));
        }
        return stringStopFrom(data, at, size);
    }
};

}  // namespace gfxcommon::simd::neon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_NEON_H
