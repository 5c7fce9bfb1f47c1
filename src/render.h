// The one renderer behind every text of the package: the exported toString functions (types.cpp)
// and the allocation-free forms of text.h, fmt.h and format.h (text.cpp) run the same code, so they
// cannot drift apart. Private to the library's build: no installed header includes it.
//
// Each member table (members.h) is compiled, at compile time, into the shapes the two texts want:
//
//   - a pool holding every member's text preceded by its separator, in declaration order
//     (" | UNKNOWN | ARBITRARY | ...");
//   - the members cut, in declaration order, into segments: a window is a run of members whose
//     bits all lie within four bits (CPU_READ_*, the standards, the transfers), and holds, for each
//     pattern of those bits in a value, the finished text of the members listed and the bits they
//     cover; a member whose own bits spread wider (a combination such as V0_SRGB) is a segment of
//     its own, listed when the value holds all its bits. A flag-set text is then one lookup and
//     one copy per window and one test per other member, in a loop unrolled when compiled;
//   - the flag-set text of every member value, finished: most values in real dumps are exactly a
//     named combination, and their text is then one copy;
//   - for the single-value text (and to find those finished texts), the first-declared member of
//     each small value (a direct index), and of the other values (a small hash table).
//
// A text is handed to a sink as characters and a length: a member's name or finished text straight
// from the tables, any other text written once into the sink's own room when it lends enough, else
// into a buffer on the stack. The sink puts it into a string, a caller's buffer or a formatter's.
//
// Everything is a template over a member table `Info` (an EnumInfo: `Type` and `members`), so that
// other tables, larger ones among them, go through the very same code.

#ifndef KORVANE_GRAPHICS_COMMON_SRC_RENDER_H
#define KORVANE_GRAPHICS_COMMON_SRC_RENDER_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

namespace korvane::hardware::graphics::common::V1_0::internal {

// The flag-set text of `set` by the rule, member by member: for the finished texts computed at
// compile time. Its length, and (when `out` is not null) its characters.
template <typename Info>
constexpr std::size_t slowFlagSetText(UnsignedBits<typename Info::Type> set, char* out) {
    using U = UnsignedBits<typename Info::Type>;
    std::size_t size = 0;
    U named = 0;
    for (const auto& member : Info::members) {
        const auto value = static_cast<U>(member.value);
        if ((set & value) != value) continue;
        if (size != 0) {
            if (out != nullptr) {
                for (std::size_t c = 0; c < kSeparatorSize; ++c) out[size + c] = kSeparator[c];
            }
            size += kSeparatorSize;
        }
        if (out != nullptr) {
            for (std::size_t c = 0; c < member.name.size(); ++c) out[size + c] = member.name[c];
        }
        size += member.name.size();
        named = static_cast<U>(named | value);
    }
    const auto leftover = static_cast<U>(set & ~named);
    if (leftover != 0) {
        if (size != 0) {
            if (out != nullptr) {
                for (std::size_t c = 0; c < kSeparatorSize; ++c) out[size + c] = kSeparator[c];
            }
            size += kSeparatorSize;
        }
        if (out != nullptr) hardware::internal::writeHex(out + size, leftover);
        size += hardware::internal::hexLength(leftover);
    }
    if (out != nullptr) {
        out[size] = ' ';
        out[size + 1] = '(';
        hardware::internal::writeHex(out + size + 2, set);
        out[size + 2 + hardware::internal::hexLength(set)] = ')';
    }
    return size + 2 + hardware::internal::hexLength(set) + 1;
}

template <typename Info>
constexpr bool isFirstOfItsValue(std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (Info::members[j].value == Info::members[i].value) return false;
    }
    return true;
}

// A flag-set text lists the members in declaration order, so they are read in segments of
// consecutive members: a window is a run of members whose bits all lie in one span of
// kWindowBits bits (zero-valued members anywhere), whose listed members and their text follow from
// those bits of the value by one lookup; any other member (one whose own bits span more) is a
// segment of its own, listed when the value has all its bits.
inline constexpr std::size_t kWindowBits = 4;
inline constexpr std::size_t kWindowPatterns = std::size_t{1} << kWindowBits;

template <typename U>
constexpr std::size_t lowestBitOf(U bits) {
    std::size_t bit = 0;
    while (((bits >> bit) & 1U) == 0) ++bit;
    return bit;
}

template <typename U>
constexpr bool fitsAWindow(U bits) {
    return bits == 0 || (bits >> lowestBitOf(bits)) < kWindowPatterns;
}

// Calls f(first, end, isWindow, windowBits) for each segment of Info's members, in order.
template <typename Info, typename F>
constexpr void forEachSegment(F&& f) {
    using U = UnsignedBits<typename Info::Type>;
    std::size_t first = 0;
    U bits = 0;
    bool open = false;  // a window is being gathered from `first`
    for (std::size_t i = 0; i < Info::members.size(); ++i) {
        const auto value = static_cast<U>(Info::members[i].value);
        if (open && fitsAWindow(static_cast<U>(bits | value))) {
            bits = static_cast<U>(bits | value);
            continue;
        }
        if (open) f(first, i, true, bits);
        open = fitsAWindow(value);
        first = i;
        bits = value;
        if (!open) f(i, i + 1, false, value);
    }
    if (open) f(first, Info::members.size(), true, bits);
}

// Whether a member of a window whose lowest bit is `low` is listed when the window's bits of the
// value are `pattern`: when it has no bit that the pattern lacks.
template <typename Info>
constexpr bool listedInWindow(std::size_t member, std::size_t low, std::size_t pattern) {
    using U = UnsignedBits<typename Info::Type>;
    const auto value = static_cast<U>(Info::members[member].value);
    return ((value >> low) & ~static_cast<U>(pattern)) == 0;
}

template <typename U>
constexpr std::size_t windowLow(U bits) {
    return bits == 0 ? 0 : lowestBitOf(bits);
}

// The number of bits a window reads: from its lowest bit to its highest (none for a window of
// zero-valued members only), so that it has as many patterns as its bits can make.
template <typename U>
constexpr std::size_t windowWidth(U bits) {
    std::size_t width = 0;
    for (U rest = static_cast<U>(bits >> windowLow(bits)); rest != 0; rest = static_cast<U>(rest >> 1)) ++width;
    return width;
}

// The sizes of a table's arrays: every member's piece, the finished texts, the segments, the
// patterns of all windows, and the windows' texts.
struct PoolSizes {
    std::size_t names = 0;
    std::size_t finished = 0;
    std::size_t segments = 0;
    std::size_t patterns = 0;
    std::size_t windowTexts = 0;
};

template <typename Info>
constexpr PoolSizes poolSizes() {
    using U = UnsignedBits<typename Info::Type>;
    PoolSizes sizes;
    for (std::size_t i = 0; i < Info::members.size(); ++i) {
        sizes.names += kSeparatorSize + Info::members[i].name.size();
        if (isFirstOfItsValue<Info>(i)) {
            sizes.finished += slowFlagSetText<Info>(static_cast<U>(Info::members[i].value), nullptr);
        }
    }
    forEachSegment<Info>([&](std::size_t first, std::size_t end, bool isWindow, U bits) {
        ++sizes.segments;
        if (!isWindow) return;
        const std::size_t patterns = std::size_t{1} << windowWidth(bits);
        sizes.patterns += patterns;
        for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
            for (std::size_t m = first; m < end; ++m) {
                if (listedInWindow<Info>(m, windowLow(bits), pattern)) {
                    sizes.windowTexts += kSeparatorSize + Info::members[m].name.size();
                }
            }
        }
    });
    return sizes;
}

template <typename Info>
inline constexpr PoolSizes kPoolSizes = poolSizes<Info>();

template <typename Info>
struct CompiledTable {
    static constexpr std::size_t kSize = Info::members.size();
    // Values below this are looked up directly; most members of the code types are small. (No
    // larger than the largest member value needs: a larger value is no member's.)
    static constexpr std::size_t kDirect = [] {
        std::size_t direct = 1;
        for (const auto& member : Info::members) {
            const auto value = static_cast<UnsignedBits<typename Info::Type>>(member.value);
            if (value < 64 && value + 1 > direct) direct = static_cast<std::size_t>(value) + 1;
        }
        return direct;
    }();
    static constexpr PoolSizes kPools = kPoolSizes<Info>;
    static_assert(kPools.names <= std::numeric_limits<std::uint16_t>::max() &&
                      kPools.finished <= std::numeric_limits<std::uint16_t>::max() &&
                      kPools.windowTexts <= std::numeric_limits<std::uint16_t>::max(),
                  "pool offsets are 16-bit");
    using Index = std::conditional_t<(kSize < 255), std::uint8_t, std::uint16_t>;
    static constexpr Index kNone = std::numeric_limits<Index>::max();

    // Texts are copied in blocks of kBlock bytes, into a buffer with room to spare, so the pools
    // have a block to spare too.
    static constexpr std::size_t kBlock = kScratchSize;
    UnsignedBits<typename Info::Type> values[kSize] = {};
    char pool[kPools.names + kBlock] = {};
    std::uint16_t offsets[kSize + 1] = {};  // member i's piece is pool[offsets[i], offsets[i + 1])

    // Segment k starts at member segmentFirst[k]. A window reads segmentWidth[k] bits from bit
    // segmentLow[k]; its pattern p is pattern j = segmentPatterns[k] + p of all windows, which lists
    // the text windowTexts[windowAt[j], windowAt[j + 1]) and covers the window's bits windowCovered[j]. A
    // member of its own has the width kNoWindow.
    static constexpr std::uint8_t kNoWindow = 0xff;
    Index segmentFirst[kPools.segments] = {};
    std::uint8_t segmentLow[kPools.segments] = {};
    std::uint8_t segmentWidth[kPools.segments] = {};
    std::uint16_t segmentPatterns[kPools.segments] = {};
    std::uint16_t windowAt[kPools.patterns + 1] = {};
    std::uint8_t windowCovered[kPools.patterns + 1] = {};  // as the window's bits, from segmentLow
    char windowTexts[kPools.windowTexts + kBlock] = {};

    // The finished flag-set text of member i's value is finished[finishedAt[i], finishedAt[i + 1]),
    // for the first member of each value (empty for later aliases).
    char finished[kPools.finished + 1] = {};  // and a NUL, so that a string literal can fill it
    std::uint16_t finishedAt[kSize + 1] = {};

    Index direct[kDirect] = {};                     // the first member whose value is v, or kNone
    UnsignedBits<typename Info::Type> largest = 0;  // the largest member value: no member has a larger one
    // The first member of each value from kDirect up, by open addressing on a multiplicative hash.
    static constexpr std::size_t kHashBits = [] {
        std::size_t bits = 3;
        while ((std::size_t{1} << bits) < 2 * kSize) ++bits;
        return bits;
    }();
    Index hashed[std::size_t{1} << kHashBits] = {};

    static constexpr std::size_t slot(UnsignedBits<typename Info::Type> bits) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(bits) * 0x9e3779b97f4a7c15ULL) >> (64 - kHashBits));
    }

    // A buffer for writeUnnamedFlagSet: the longest text and a block to spare.
    static constexpr std::size_t kBufferSize =
        longestTextSize(kPools.names, hardware::internal::kMaxHexLength<UnsignedBits<typename Info::Type>>) + kBlock;
};

template <typename Info>
constexpr CompiledTable<Info> compile() {
    using Table = CompiledTable<Info>;
    using U = UnsignedBits<typename Info::Type>;
    Table table;
    std::size_t offset = 0;
    std::size_t finished = 0;
    for (std::size_t i = 0; i < Table::kSize; ++i) {
        const auto& member = Info::members[i];
        table.values[i] = static_cast<U>(member.value);
        table.offsets[i] = static_cast<std::uint16_t>(offset);
        for (std::size_t c = 0; c < kSeparatorSize; ++c) table.pool[offset++] = kSeparator[c];
        for (const char c : member.name) table.pool[offset++] = c;
        table.finishedAt[i] = static_cast<std::uint16_t>(finished);
        if (isFirstOfItsValue<Info>(i)) finished += slowFlagSetText<Info>(table.values[i], table.finished + finished);
    }
    table.offsets[Table::kSize] = static_cast<std::uint16_t>(offset);
    table.finishedAt[Table::kSize] = static_cast<std::uint16_t>(finished);

    std::size_t segment = 0;
    std::size_t at = 0;  // the next window's first pattern
    std::size_t text = 0;
    forEachSegment<Info>([&](std::size_t first, std::size_t end, bool isWindow, U bits) {
        table.segmentFirst[segment] = static_cast<typename Table::Index>(first);
        table.segmentLow[segment] = static_cast<std::uint8_t>(isWindow ? windowLow(bits) : 0);
        table.segmentWidth[segment] = isWindow ? static_cast<std::uint8_t>(windowWidth(bits)) : Table::kNoWindow;
        table.segmentPatterns[segment] = static_cast<std::uint16_t>(at);
        ++segment;
        if (!isWindow) return;
        const std::size_t patterns = std::size_t{1} << windowWidth(bits);
        for (std::size_t pattern = 0; pattern < patterns; ++pattern) {
            table.windowAt[at + pattern] = static_cast<std::uint16_t>(text);
            U covered = 0;
            for (std::size_t m = first; m < end; ++m) {
                if (!listedInWindow<Info>(m, windowLow(bits), pattern)) continue;
                covered = static_cast<U>(covered | table.values[m]);
                for (std::size_t c = table.offsets[m]; c < table.offsets[m + 1]; ++c) {
                    table.windowTexts[text++] = table.pool[c];
                }
            }
            table.windowCovered[at + pattern] = static_cast<std::uint8_t>(covered >> windowLow(bits));
        }
        at += patterns;
    });
    table.windowAt[at] = static_cast<std::uint16_t>(text);

    for (auto& index : table.direct) index = Table::kNone;
    for (auto& index : table.hashed) index = Table::kNone;
    for (const U value : table.values) table.largest = value > table.largest ? value : table.largest;
    constexpr std::size_t kSlotMask = (std::size_t{1} << Table::kHashBits) - 1;
    // Members in declaration order, so that of two aliases the first one is found.
    for (std::size_t i = 0; i < Table::kSize; ++i) {
        const U value = table.values[i];
        if (value < Table::kDirect) {
            if (table.direct[value] == Table::kNone) table.direct[value] = static_cast<typename Table::Index>(i);
            continue;
        }
        std::size_t at = Table::slot(value);
        while (table.hashed[at] != Table::kNone && table.values[table.hashed[at]] != value) at = (at + 1) & kSlotMask;
        if (table.hashed[at] == Table::kNone) table.hashed[at] = static_cast<typename Table::Index>(i);
    }
    return table;
}

template <typename Info>
inline constexpr CompiledTable<Info> kTable = compile<Info>();

// The first member whose value is `bits`, or kNone.
template <typename Info>
std::size_t memberOf(UnsignedBits<typename Info::Type> bits) {
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    if (bits < Table::kDirect) return table.direct[bits];
    if (bits > table.largest) return Table::kNone;
    constexpr std::size_t kSlotMask = (std::size_t{1} << Table::kHashBits) - 1;
    for (std::size_t at = Table::slot(bits);; at = (at + 1) & kSlotMask) {
        const std::size_t member = table.hashed[at];
        if (member == Table::kNone || table.values[member] == bits) return member;
    }
}

// Hands the single-value text of `value` to sink(const char* text, std::size_t size) when a member
// has it, and its bits to number(bits) when none does.
template <typename Info, typename Sink, typename NumberSink>
decltype(auto) withSingleValueText(typename Info::Type value, Sink&& sink, NumberSink&& number) {
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    const auto bits = static_cast<UnsignedBits<typename Info::Type>>(value);
    const std::size_t member = memberOf<Info>(bits);
    if (member != Table::kNone) {
        const std::size_t begin = table.offsets[member] + kSeparatorSize;
        return sink(table.pool + begin, table.offsets[member + 1] - begin);
    }
    return number(bits);
}

// Hands the single-value text of `value` to sink(const char* text, std::size_t size): the name of
// its first member, or its hex text (written on the stack).
template <typename Info, typename Sink>
decltype(auto) withSingleValueText(typename Info::Type value, Sink&& sink) {
    return withSingleValueText<Info>(value, sink, [&](UnsignedBits<typename Info::Type> bits) -> decltype(auto) {
        char hex[hardware::internal::kMaxHexLength<UnsignedBits<typename Info::Type>>];
        return sink(static_cast<const char*>(hex),
                    static_cast<std::size_t>(hardware::internal::writeHex(hex, bits) - hex));
    });
}

// Copies `size` characters (at most `longest`) in whole blocks, from a pool with a block to spare
// into a buffer with a block to spare: the bytes past the end are overwritten by what follows, or
// left as scratch. The block is the smallest of 16, 32 and 64 bytes that holds the longest text.
template <std::size_t longest>
[[gnu::always_inline]] inline char* copyBlocks(char* out, const char* from, std::size_t size) {
    constexpr std::size_t kBlock = longest <= 16 ? 16 : longest <= 32 ? 32 : 64;
    std::memcpy(out, from, kBlock);
    if constexpr (longest > kBlock) {
        for (std::size_t at = kBlock; at < size; at += kBlock) std::memcpy(out + at, from + at, kBlock);
    }
    return out + size;
}

// Whether a segment before segment k always lists a member (a zero-valued one is always listed),
// so that every piece from segment k on follows another and keeps its separator.
template <typename Info>
constexpr bool listsAMemberBefore(std::size_t k) {
    constexpr const auto& table = kTable<Info>;
    const std::size_t end = k < kPoolSizes<Info>.segments ? table.segmentFirst[k] : Info::members.size();
    for (std::size_t m = 0; m < end; ++m) {
        if (table.values[m] == 0) return true;
    }
    return false;
}

// Calls f(p, j) for each pattern p of the window of segment k, j being its place among the
// patterns of all windows. (The callers' lambdas name kTable<Info> rather than capture a
// reference to it, which clang's static analyzer cannot follow.)
template <typename Info, typename F>
constexpr void forEachPattern(std::size_t k, F&& f) {
    constexpr const auto& table = kTable<Info>;
    for (std::size_t p = 0; p < (std::size_t{1} << table.segmentWidth[k]); ++p) f(p, table.segmentPatterns[k] + p);
}

// The longest text of the window of segment k, and whether every pattern of it lists a member.
template <typename Info>
constexpr std::size_t longestWindowText(std::size_t k) {
    std::size_t longest = 0;
    forEachPattern<Info>(k, [&longest](std::size_t, std::size_t j) {
        const auto size = static_cast<std::size_t>(kTable<Info>.windowAt[j + 1] - kTable<Info>.windowAt[j]);
        longest = size > longest ? size : longest;
    });
    return longest;
}
template <typename Info>
constexpr bool alwaysListsInWindow(std::size_t k) {
    bool always = true;
    forEachPattern<Info>(k, [&always](std::size_t, std::size_t j) {
        always = always && kTable<Info>.windowAt[j + 1] != kTable<Info>.windowAt[j];
    });
    return always;
}

// The bits that some listed member covers whenever a value holds them: a bit of a window that
// every pattern holding it covers (each standard, transfer and flag bit). The leftover is found
// without tracking them: only the other bits a listed member covers are gathered as it is written.
template <typename Info>
constexpr UnsignedBits<typename Info::Type> alwaysCoveredBits() {
    using U = UnsignedBits<typename Info::Type>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    U always = 0;
    for (std::size_t k = 0; k < kPoolSizes<Info>.segments; ++k) {
        if (table.segmentWidth[k] == Table::kNoWindow) continue;
        // A bit stays when each pattern either lacks it or covers it.
        std::size_t window = (std::size_t{1} << table.segmentWidth[k]) - 1;
        forEachPattern<Info>(k,
                             [&window](std::size_t p, std::size_t j) { window &= kTable<Info>.windowCovered[j] | ~p; });
        always = static_cast<U>(always | static_cast<U>(static_cast<U>(window) << table.segmentLow[k]));
    }
    return always;
}
template <typename Info>
inline constexpr UnsignedBits<typename Info::Type> kAlwaysCovered = alwaysCoveredBits<Info>();

// Whether segment k, when it lists members, may cover a bit outside kAlwaysCovered.
template <typename Info>
constexpr bool coversOtherBits(std::size_t k) {
    using U = UnsignedBits<typename Info::Type>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    if (table.segmentWidth[k] == Table::kNoWindow) {
        return (table.values[table.segmentFirst[k]] & ~kAlwaysCovered<Info>) != 0;
    }
    bool other = false;
    const std::size_t low = table.segmentLow[k];
    forEachPattern<Info>(k, [&other, low](std::size_t, std::size_t j) {
        const auto covered = static_cast<U>(static_cast<U>(kTable<Info>.windowCovered[j]) << low);
        other = other || (covered & ~kAlwaysCovered<Info>) != 0;
    });
    return other;
}

// Writes the text [begin, end) of a pool of pieces, each led by its separator, as segment k's (a
// text of at most `longest` characters, never empty when `nonEmpty`): the first piece of the whole
// text without its separator.
template <typename Info, std::size_t k, std::size_t longest, bool nonEmpty>
[[gnu::always_inline]] inline char* writePieces(char* out, const char* first, const char* pool, std::size_t begin,
                                                std::size_t end) {
    if constexpr (!nonEmpty) {
        if (begin == end) return out;
    }
    if constexpr (listsAMemberBefore<Info>(k)) {
        return copyBlocks<longest>(out, pool + begin, end - begin);
    } else {
        const std::size_t skip = out == first ? kSeparatorSize : 0;
        return copyBlocks<longest>(out, pool + begin + skip, end - begin - skip);
    }
}

// Writes segment k, a member of its own, when it is listed.
template <typename Info, std::size_t k>
[[gnu::always_inline]] inline char* writeOwnMember(char* out, const char* first, bool listed,
                                                   UnsignedBits<typename Info::Type>& covered) {
    using U = UnsignedBits<typename Info::Type>;
    constexpr const auto& table = kTable<Info>;
    constexpr std::size_t member = table.segmentFirst[k];
    if (!listed) return out;
    if constexpr (coversOtherBits<Info>(k)) covered = static_cast<U>(covered | table.values[member]);
    return writePieces<Info, k, table.offsets[member + 1] - table.offsets[member], true>(
        out, first, table.pool, table.offsets[member], table.offsets[member + 1]);
}

// Writes the listed members of segment k of Info's members, adding to `covered` the bits they cover
// outside kAlwaysCovered.
template <typename Info, std::size_t k>
[[gnu::always_inline]] inline char* writeSegment(char* out, const char* first, UnsignedBits<typename Info::Type> set,
                                                 UnsignedBits<typename Info::Type>& covered) {
    using U = UnsignedBits<typename Info::Type>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    if constexpr (table.segmentWidth[k] != Table::kNoWindow) {
        constexpr std::size_t kMask = (std::size_t{1} << table.segmentWidth[k]) - 1;
        const std::size_t j = table.segmentPatterns[k] + (static_cast<std::size_t>(set >> table.segmentLow[k]) & kMask);
        if constexpr (coversOtherBits<Info>(k)) {
            covered =
                static_cast<U>(covered | static_cast<U>(static_cast<U>(table.windowCovered[j]) << table.segmentLow[k]));
        }
        return writePieces<Info, k, longestWindowText<Info>(k), alwaysListsInWindow<Info>(k)>(
            out, first, table.windowTexts, table.windowAt[j], table.windowAt[j + 1]);
    } else {
        constexpr U value = table.values[table.segmentFirst[k]];
        return writeOwnMember<Info, k>(out, first, (set & value) == value, covered);
    }
}

// Members of their own that follow each other are tested a vector at a time (the compiler's vector
// extension), so that a long run of combinations that the value does not hold, which most values do
// not, costs a few instructions. It pays only where one instruction gathers the compare's lanes
// into a mask (SSE2); read lane by lane, the mask costs more than the test saves (bench/README.md),
// so elsewhere each member is tested on its own.
template <typename U>
#if defined(__SSE2__)
inline constexpr std::size_t kLanes = sizeof(U) >= 4 ? 16 / sizeof(U) : 1;
#else
inline constexpr std::size_t kLanes = 1;
#endif

// How many segments from segment k are members of their own, up to a vector's lanes.
template <typename Info>
constexpr std::size_t ownMembersFrom(std::size_t k) {
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    std::size_t count = 0;
    while (k + count < kPoolSizes<Info>.segments && table.segmentWidth[k + count] == Table::kNoWindow &&
           count < kLanes<UnsignedBits<typename Info::Type>>) {
        ++count;
    }
    return count;
}

// For each of the `count` members of their own from segment k, whether the value holds all its
// bits: bit i of the mask is set when member k + i is listed.
template <typename Info, std::size_t k, std::size_t count>
[[gnu::always_inline]] inline unsigned heldMembers(UnsignedBits<typename Info::Type> set) {
    using U = UnsignedBits<typename Info::Type>;
    using Lanes [[gnu::vector_size(16)]] = U;
    constexpr const auto& table = kTable<Info>;
    // Lanes past `count` hold a value that only the value with every bit holds, so that they
    // seldom make the mask non-zero; their bits of it are never read.
    Lanes values = {};
    for (std::size_t lane = 0; lane < kLanes<U>; ++lane) {
        values[lane] = lane < count ? table.values[table.segmentFirst[k + lane]] : static_cast<U>(~U{0});
    }
    const Lanes held = (values & set) == values;
#if defined(__SSE2__)
    // One instruction gathers the lanes' top bits (the vector extension has no such operation).
    if constexpr (sizeof(U) == 4) {
        using Floats [[gnu::vector_size(16)]] = float;
        return static_cast<unsigned>(__builtin_ia32_movmskps(reinterpret_cast<Floats>(held)));
    } else {
        using Doubles [[gnu::vector_size(16)]] = double;
        return static_cast<unsigned>(__builtin_ia32_movmskpd(reinterpret_cast<Doubles>(held)));
    }
#else
    static_assert(sizeof(U) == 0, "the vector test needs SSE2's movmsk: kLanes is 1 without it");
    return 0;
#endif
}

template <typename Info, std::size_t k, std::size_t... lane>
[[gnu::always_inline]] inline char* writeOwnMembers(char* out, const char* first, unsigned held,
                                                    UnsignedBits<typename Info::Type>& covered,
                                                    std::index_sequence<lane...>) {
    ((out = writeOwnMember<Info, k + lane>(out, first, ((held >> lane) & 1U) != 0, covered)), ...);
    return out;
}

// Writes the listed members of the segments from segment k on.
template <typename Info, std::size_t k>
[[gnu::always_inline]] inline char* writeSegmentsFrom(char* out, const char* first,
                                                      UnsignedBits<typename Info::Type> set,
                                                      UnsignedBits<typename Info::Type>& covered) {
    if constexpr (k == kPoolSizes<Info>.segments) {
        return out;
    } else {
        constexpr std::size_t kOwn = ownMembersFrom<Info>(k);
        if constexpr (kOwn >= 2) {
            const unsigned held = heldMembers<Info, k, kOwn>(set);
            if (held != 0) {
                out = writeOwnMembers<Info, k>(out, first, held, covered, std::make_index_sequence<kOwn>{});
            }
            return writeSegmentsFrom<Info, k + kOwn>(out, first, set, covered);
        } else {
            out = writeSegment<Info, k>(out, first, set, covered);
            return writeSegmentsFrom<Info, k + 1>(out, first, set, covered);
        }
    }
}

// Writes the flag-set text of `set`, a value that no member has, into `room`, which has
// Table::kBufferSize bytes; returns its end. Segment by segment, in declaration order (the loop
// over them unrolled, each segment's shape known when compiled), then the bits that no listed
// member has, then the echo.
template <typename Info>
inline char* writeUnnamedFlagSet(UnsignedBits<typename Info::Type> set, char* room) {
    using U = UnsignedBits<typename Info::Type>;
    U covered = 0;
    char* out = writeSegmentsFrom<Info, 0>(room, room, set, covered);
    const auto leftover = static_cast<U>(set & ~covered & ~kAlwaysCovered<Info>);
    if (leftover != 0) {
        if (out != room) {
            std::memcpy(out, kSeparator, kSeparatorSize);
            out += kSeparatorSize;
        }
        out = hardware::internal::writeHex(out, leftover);
    }
    *out++ = ' ';
    *out++ = '(';
    out = hardware::internal::writeHex(out, set);
    *out++ = ')';
    return out;
}

// A sink that can lend room to render in: hasRoom(size) tells whether it has `size` bytes to
// write in place, and then writeInRoom(size, write) calls write(room) with them, which returns the
// text's end, and returns what the sink returns for that text.
template <typename Sink, typename = void>
struct LendsRoom : std::false_type {};
template <typename Sink>
struct LendsRoom<Sink, std::void_t<decltype(std::declval<const Sink&>().hasRoom(std::size_t{}))>> : std::true_type {};

// Hands the flag-set text of `value` to sink(const char* text, std::size_t size): a member value's
// finished text, or the text written for it on the stack; or, to a sink that lends room for any
// text of the type, the text written there in place.
template <typename Info, typename Sink>
decltype(auto) withFlagSetText(Bits<typename Info::Type> value, Sink&& sink) {
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    const auto set = static_cast<UnsignedBits<typename Info::Type>>(value);
    const std::size_t member = memberOf<Info>(set);
    if (member != Table::kNone) {
        return sink(table.finished + table.finishedAt[member],
                    static_cast<std::size_t>(table.finishedAt[member + 1] - table.finishedAt[member]));
    }
    if constexpr (LendsRoom<std::decay_t<Sink>>::value) {
        if (sink.hasRoom(Table::kBufferSize)) {
            return sink.writeInRoom(Table::kBufferSize,
                                    [set](char* room) { return writeUnnamedFlagSet<Info>(set, room); });
        }
    }
    char text[Table::kBufferSize];
    const char* const end = writeUnnamedFlagSet<Info>(set, text);
    return sink(static_cast<const char*>(text), static_cast<std::size_t>(end - text));
}

}  // namespace korvane::hardware::graphics::common::V1_0::internal

#endif  // KORVANE_GRAPHICS_COMMON_SRC_RENDER_H
