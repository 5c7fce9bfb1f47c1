// The portable scan target: the block operations in plain C++ on 64-bit words, for every processor.
// armhf, aarch64 without its vector path and WebAssembly run this code, and GFXCOMMON_SIMD=portable
// runs the very same on x86-64. It reads every span afresh (kReadsSpansWhole is false), which makes
// it the reference the vector targets are held to.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_PORTABLE_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_PORTABLE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../simd.h"
#include "blocks.h"

namespace gfxcommon::simd::portable {

// Eight bytes at a time, each byte's test left in its top bit.
namespace words {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kTops = 0x8080808080808080ULL;
constexpr std::uint64_t kLowSeven = 0x7f7f7f7f7f7f7f7fULL;

constexpr std::uint64_t repeated(unsigned char byte) {
    return kOnes * byte;
}

// The top bit of each byte from `first` to `first + count - 1` (ASCII, so first + count <= 0x80):
// seven bits of a byte plus 0x80 - first carry into its top bit just when they are at least `first`.
template <unsigned char first, unsigned char count>
constexpr std::uint64_t inRange(std::uint64_t bytes) {
    static_assert(first > 0 && first + count <= 0x80);
    const std::uint64_t seven = bytes & kLowSeven;
    const std::uint64_t atLeastFirst = seven + repeated(static_cast<unsigned char>(0x80 - first));
    const std::uint64_t pastLast = seven + repeated(static_cast<unsigned char>(0x80 - first - count));
    return atLeastFirst & ~pastLast & ~bytes & kTops;
}

// The top bit of each byte that is `byte`.
constexpr std::uint64_t equalTo(std::uint64_t bytes, unsigned char byte) {
    const std::uint64_t differs = bytes ^ repeated(byte);
    return ~(((differs & kLowSeven) + kLowSeven) | differs) & kTops;
}

// The top bits of the eight bytes as eight bits, the first byte's lowest: a multiply gathers them,
// each into a place of its own.
constexpr unsigned topBits(std::uint64_t tops) {
    return static_cast<unsigned>(((tops >> 7) * 0x0102040810204080ULL) >> 56);
}

}  // namespace words

// Whether each byte is a separator (kSeparatorBytes).
struct Separators {
    std::array<bool, 256> of{};
    constexpr Separators() {
        for (const char c : kSeparatorBytes) of[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr Separators kSeparators{};

struct Target : CompiledAsIs {
    static constexpr ScanPath kPath = ScanPath::Portable;
    static constexpr bool kReadsSpansWhole = false;
    static constexpr std::size_t kWidestMove = 16;
    // A token's end is found a byte at a time: most tokens are shorter than the sixteen bytes that
    // finding letters and digits in 64-bit words reads.
    static constexpr bool kEndsTokensInVectors = false;

    struct Vector {
        std::uint64_t low;
        std::uint64_t high;
    };
    static Vector load(const void* at) {
        Vector bytes;
        std::memcpy(&bytes.low, at, 8);
        std::memcpy(&bytes.high, static_cast<const char*>(at) + 8, 8);
        return bytes;
    }
    static void store(void* to, Vector bytes) {
        std::memcpy(to, &bytes.low, 8);
        std::memcpy(static_cast<char*>(to) + 8, &bytes.high, 8);
    }
    static Vector zero() { return {0, 0}; }
    static Vector both(Vector a, Vector b) { return {a.low & b.low, a.high & b.high}; }
    static Vector andNot(Vector a, Vector b) { return {a.low & ~b.low, a.high & ~b.high}; }
    static Vector exclusive(Vector a, Vector b) { return {a.low ^ b.low, a.high ^ b.high}; }
    static Vector swapHalves(Vector bytes) { return {bytes.high, bytes.low}; }
    static Vector firstBytes(unsigned count) { return load(firstBytesMask(count)); }
    static std::uint64_t low(Vector bytes) { return bytes.low; }
    static std::uint64_t high(Vector bytes) { return bytes.high; }
    // All ones in each byte where the two are equal: here, in each bit, which allOnes() reads alike.
    static Vector equalBytes(Vector a, Vector b) { return {~(a.low ^ b.low), ~(a.high ^ b.high)}; }
    static bool allOnes(Vector bytes) { return (bytes.low & bytes.high) == ~std::uint64_t{0}; }
    // The bytes with 0x20 set, which makes every capital a small letter.
    static Vector lowered(Vector bytes) {
        return {bytes.low | words::repeated(0x20), bytes.high | words::repeated(0x20)};
    }

    // A bit for each of the sixteen bytes that is not an ASCII letter or digit.
    static unsigned notLettersOrDigits(Vector bytes) {
        const auto others = [](std::uint64_t word) {
            const std::uint64_t in =
                words::inRange<'a', 26>(word | words::repeated(0x20)) | words::inRange<'0', 10>(word);
            return words::topBits(~in & words::kTops);
        };
        return others(bytes.low) | others(bytes.high) << 8;
    }

    // The separators of `blocks` blocks of 64 bytes from `from` (see classifyBlocks), as bits, a
    // byte at a time by a table; this target leaves none out.
    static void classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks,
                         const SeparatorFilter&) {
        classifyBlocks(text, from, blocks, masks, [](const char* data) {
            std::uint64_t hits = 0;
            for (unsigned i = 0; i < kScanBlock; ++i) {
                if (kSeparators.of[static_cast<unsigned char>(data[i])]) hits |= std::uint64_t{1} << i;
            }
            return hits;
        });
    }

    // How many of the `size` bytes at `data` are `byte`: each byte of a word counts its matches,
    // and the counts are summed by a multiply before any can wrap.
    static std::size_t count(const char* data, std::size_t size, char byte) {
        std::size_t found = 0;
        std::size_t at = 0;
        while (at + 8 <= size) {
            std::uint64_t counts = 0;
            const std::size_t stop = std::min(size - 7, at + std::size_t{255} * 8);
            for (; at < stop; at += 8) {
                std::uint64_t word = 0;
                std::memcpy(&word, data + at, 8);
                counts += words::equalTo(word, static_cast<unsigned char>(byte)) >> 7;
            }
            // Pairs of bytes into 16-bit lanes first: the eight counts may add up past a byte.
            const std::uint64_t pairs = (counts & 0x00ff00ff00ff00ffULL) + ((counts >> 8) & 0x00ff00ff00ff00ffULL);
            found += static_cast<std::size_t>((pairs * 0x0001000100010001ULL) >> 48);
        }
        for (; at < size; ++at) found += data[at] == byte ? 1 : 0;
        return found;
    }

    // The offset of the first of the `size` bytes at `data` that ends a JSON string's plain run (a
    // quote, a backslash or a control character), or `size`.
    static std::size_t stringStop(const char* data, std::size_t size) {
        std::size_t at = 0;
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + at, 8);
            // Below 0x20: no bit of 0x60 set, and not 0x80 or above.
            const std::uint64_t control = ~(((word & words::kLowSeven) + words::repeated(0x60)) | word) & words::kTops;
            const std::uint64_t stops = words::equalTo(word, '"') | words::equalTo(word, '\\') | control;
            if (stops != 0) return at + static_cast<std::size_t>(__builtin_ctzll(stops)) / 8;
        }
        return stringStopFrom(data, at, size);
    }
};

}  // namespace gfxcommon::simd::portable

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_PORTABLE_H
