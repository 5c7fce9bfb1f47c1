// What every scan target shares (simd/portable.h, sse2.h, avx2.h, neon.h): the 64-byte block the
// scan classifies, the copy that pads a block at a text's ends, and what a target is told about the
// keys in force. No target code here: each target header builds its block operations on this.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_BLOCKS_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_BLOCKS_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The targets read words and vectors from memory with the first byte lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the scan targets read bytes little-endian");

// Which targets this compiler and processor family can build: simd.cpp compiles the scan for
// them, and sse2.cpp the table SSE2's constants load from.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GFXCOMMON_HAS_X86_TARGETS 1
#else
#define GFXCOMMON_HAS_X86_TARGETS 0
#endif
#if defined(__aarch64__)
#define GFXCOMMON_HAS_NEON_TARGET 1
#else
#define GFXCOMMON_HAS_NEON_TARGET 0
#endif

namespace gfxcommon::simd {

// The bytes a block operation reads at once, and the 64 that the scan classifies into one mask.
inline constexpr std::size_t kVectorBytes = 16;
inline constexpr std::size_t kScanBlock = 64;

// What the keys in force let a target leave out of a block's separators (KeySet::separatorFilter),
// made when the keys change.
struct SeparatorFilter {
    // The bytes that may stand just before a separator that follows a key, as the low nibble table
    // of a vector lookup: each low nibble's entry holds a bit for each high nibble (0 to 7).
    std::array<unsigned char, 16> beforeByLowNibble{};
    // Whether some key ends in a digit: when none does, a separator after a digit ("12:00") follows
    // no key.
    bool keysEndInDigits = false;
};

// The separators the scan reads: '=' and ':' after a key, and '|', ',' and a tab, which split a
// table's cells, where a table's header may be.
inline constexpr std::string_view kSeparatorBytes = "=:|,\t";

// A mask of the first `count` bytes (at most 16) of a vector, as a table to load from, rather than
// made from a count broadcast to every byte.
inline constexpr std::array<unsigned char, 32> kOnesThenZeros = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                                 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
inline const unsigned char* firstBytesMask(unsigned count) {
    return kOnesThenZeros.data() + kVectorBytes - count;
}

// Whether a byte ends a JSON string's plain run: its closing quote, an escape, or a control
// character, which no JSON string holds as it is.
constexpr bool stopsJsonString(char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// The first byte from `at` of the `size` at `data` that stopsJsonString, or `size`: a target's
// scan of a string's last bytes, fewer than it reads at once.
inline std::size_t stringStopFrom(const char* data, std::size_t at, std::size_t size) {
    while (at < size && !stopsJsonString(data[at])) ++at;
    return at;
}

// What a target whose code needs no attribute of its own runs its code with.
struct CompiledAsIs {
    // Runs `code`, compiled for this target.
    template <typename Code>
    static void compiled(Code&& code) {
        code();
    }
};

// Calls separators(data) for each of `blocks` blocks of 64 bytes from `from`, into `masks`. A block
// at the start or the end of the text is copied into one padded with NULs (no separator, and no
// byte before one), so that no load reads outside the text: every target reads the byte before
// `data`, and the 64 from it.
template <typename Separators>
[[gnu::always_inline]] inline void classifyBlocks(std::string_view text, std::size_t from, std::size_t blocks,
                                                  std::uint64_t* masks, Separators&& separators) {
    const auto paddedBlock = [&](std::size_t at) {
        char padded[1 + kScanBlock];
        const std::size_t size = std::min<std::size_t>(kScanBlock, text.size() - at);
        padded[0] = at == 0 ? '\0' : text[at - 1];
        std::memcpy(padded + 1, text.data() + at, size);
        std::memset(padded + 1 + size, 0, kScanBlock - size);
        return separators(padded + 1);
    };
    std::size_t block = 0;
    if (from == 0 && blocks > 0) masks[block++] = paddedBlock(0);
    // The blocks that lie whole in the text, each with a byte before it, read where they are.
    const std::size_t whole = std::min(blocks, (text.size() - from) / kScanBlock);
    for (; block < whole; ++block) masks[block] = separators(text.data() + from + block * kScanBlock);
    for (; block < blocks; ++block) masks[block] = paddedBlock(from + block * kScanBlock);
}

// A target's classification when its separators<afterDigits>(data) can leave out, where no key in
// force ends in a digit, the separators that follow one (the numbers of a time stamp, "12:00:00").
template <typename Target>
inline void classifyLeavingOutDigits(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks,
                                     const SeparatorFilter& filter) {
    if (filter.keysEndInDigits) {
        classifyBlocks(text, from, blocks, masks, Target::template separators<true>);
    } else {
        classifyBlocks(text, from, blocks, masks, Target::template separators<false>);
    }
}

}  // namespace gfxcommon::simd

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_BLOCKS_H
