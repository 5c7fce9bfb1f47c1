// The one renderer behind every toString function.
//
// Each type's member table (members.h) is compiled, at compile time, into the shapes the two texts
// want:
//
//   - a pool holding every member's text preceded by its separator, in declaration order
//     (" | UNKNOWN | ARBITRARY | ..."), so that a run of consecutive listed members is one copy;
//   - for each byte of the value and each of its 256 patterns, the set of members that have a bit
//     there; a member is listed unless it has a bit that the value lacks, so the listed members of
//     any value are found with one lookup per byte instead of a test per member;
//   - the distinct member values, sorted, each with its first-declared member, for the
//     single-value text.
//
// Member sets are as wide as the table needs: one word of the narrowest unsigned type up to 64
// members, several 64-bit words beyond. A text is measured first and then written into a string
// allocated once at that length (no allocation when it fits the string's inline buffer).
//
// Everything is a template over a member table `Info` (an EnumInfo: `Type` and `members`), so that
// tables other than the package's own, larger ones among them, go through the very same code.

#ifndef KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H
#define KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>

namespace korvane::hardware::graphics::common::V1_0::detail {

using details::hexLength;
using details::writeHex;

template <typename Info>
using Unsigned = std::make_unsigned_t<Bits<typename Info::Type>>;

inline constexpr char kSeparator[] = " | ";
inline constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;

// The narrowest unsigned type that holds `count` members' bits (a 64-bit word per 64 beyond that).
template <std::size_t count>
using MemberWord = std::conditional_t<
    count <= 8, std::uint8_t,
    std::conditional_t<count <= 16, std::uint16_t, std::conditional_t<count <= 32, std::uint32_t, std::uint64_t>>>;

template <typename Info>
constexpr std::size_t poolSize() {
    std::size_t size = 0;
    for (const auto& member : Info::members) size += kSeparatorSize + member.name.size();
    return size;
}

template <typename Info>
struct CompiledTable {
    static constexpr std::size_t kSize = Info::members.size();
    static constexpr std::size_t kBytes = sizeof(Unsigned<Info>);
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::size_t kWords = (kSize + kWordBits - 1) / kWordBits;
    static constexpr std::size_t kMemberBytes = (kSize + 7) / 8;
    static_assert(poolSize<Info>() <= std::numeric_limits<std::uint16_t>::max(), "pool offsets are 16-bit");
    using Word = MemberWord<kSize>;
    using Index = std::conditional_t<kSize <= 256, std::uint8_t, std::uint16_t>;

    Unsigned<Info> values[kSize] = {};
    char pool[poolSize<Info>()] = {};
    std::uint16_t offsets[kSize + 1] = {};      // member i's piece is pool[offsets[i], offsets[i + 1])
    Word havingBits[kBytes][256][kWords] = {};  // members with a bit among pattern x of byte k

    // For members 8k to 8k+7 chosen by the bits of pattern x: their bits ORed, and the length of
    // their pieces with separators. Sums over the bytes of a member set give the whole.
    Unsigned<Info> bitsOfMembers[kMemberBytes][256] = {};
    std::uint16_t charsOfMembers[kMemberBytes][256] = {};

    std::size_t distinctValues = 0;
    Unsigned<Info> sortedValues[kSize] = {};
    Index firstMemberOf[kSize] = {};
};

template <typename Info>
constexpr CompiledTable<Info> compile() {
    using Table = CompiledTable<Info>;
    using U = Unsigned<Info>;
    using Word = typename Table::Word;
    Table table;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < Table::kSize; ++i) {
        const auto& member = Info::members[i];
        table.values[i] = static_cast<U>(member.value);
        table.offsets[i] = static_cast<std::uint16_t>(offset);
        for (std::size_t c = 0; c < kSeparatorSize; ++c) table.pool[offset++] = kSeparator[c];
        for (const char c : member.name) table.pool[offset++] = c;
    }
    table.offsets[Table::kSize] = static_cast<std::uint16_t>(offset);

    for (std::size_t byte = 0; byte < Table::kBytes; ++byte) {
        for (unsigned pattern = 0; pattern < 256; ++pattern) {
            const U bits = static_cast<U>(static_cast<U>(pattern) << (8 * byte));
            for (std::size_t i = 0; i < Table::kSize; ++i) {
                if ((table.values[i] & bits) == 0) continue;
                Word& word = table.havingBits[byte][pattern][i / Table::kWordBits];
                word = static_cast<Word>(word | static_cast<Word>(1ULL << (i % Table::kWordBits)));
            }
        }
    }

    for (std::size_t byte = 0; byte < Table::kMemberBytes; ++byte) {
        for (unsigned pattern = 0; pattern < 256; ++pattern) {
            for (std::size_t bit = 0; bit < 8; ++bit) {
                const std::size_t i = 8 * byte + bit;
                if ((pattern >> bit & 1) == 0 || i >= Table::kSize) continue;
                table.bitsOfMembers[byte][pattern] =
                    static_cast<U>(table.bitsOfMembers[byte][pattern] | table.values[i]);
                table.charsOfMembers[byte][pattern] = static_cast<std::uint16_t>(
                    table.charsOfMembers[byte][pattern] + table.offsets[i + 1] - table.offsets[i]);
            }
        }
    }

    // Insertion sort by value; an alias keeps the member declared first.
    for (std::size_t i = 0; i < Table::kSize; ++i) {
        const U value = table.values[i];
        std::size_t at = 0;
        while (at < table.distinctValues && table.sortedValues[at] < value) ++at;
        if (at < table.distinctValues && table.sortedValues[at] == value) continue;
        for (std::size_t j = table.distinctValues; j > at; --j) {
            table.sortedValues[j] = table.sortedValues[j - 1];
            table.firstMemberOf[j] = table.firstMemberOf[j - 1];
        }
        table.sortedValues[at] = value;
        table.firstMemberOf[at] = static_cast<typename Table::Index>(i);
        ++table.distinctValues;
    }
    return table;
}

template <typename Info>
inline constexpr CompiledTable<Info> kTable = compile<Info>();

inline int lowestBit(std::uint64_t word) {
    return __builtin_ctzll(word);
}

// A string of exactly `size` characters whose contents `write(char*)` fills in, allocated once.
template <typename Write>
std::string makeString(std::size_t size, Write write) {
    std::string text;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // Returns `size`, not the count passed in: libstdc++ 12 passes the grown capacity there.
    text.resize_and_overwrite(size, [&](char* out, std::size_t) {
        write(out);
        return size;
    });
#else
    text.resize(size);
    write(text.data());
#endif
    return text;
}

template <typename U>
std::string hexText(U bits) {
    return makeString(hexLength(bits), [bits](char* out) { writeHex(out, bits); });
}

template <typename Info>
std::string singleValueText(typename Info::Type value) {
    constexpr const CompiledTable<Info>& table = kTable<Info>;
    const auto bits = static_cast<Unsigned<Info>>(value);
    std::size_t low = 0;
    std::size_t high = table.distinctValues;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (table.sortedValues[middle] < bits) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < table.distinctValues && table.sortedValues[low] == bits) {
        const std::size_t i = table.firstMemberOf[low];
        const std::size_t begin = table.offsets[i] + kSeparatorSize;
        return std::string(table.pool + begin, table.offsets[i + 1] - begin);
    }
    return hexText(bits);
}

// Copies a short piece without a library call; longer ones go to memcpy.
inline char* copyPiece(char* out, const char* from, std::size_t size) {
    if (size >= 8 && size <= 16) {
        std::uint64_t head;
        std::uint64_t tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + size - 8, &tail, 8);
    } else if (size > 16 && size <= 32) {
        std::uint64_t words[4];
        std::memcpy(&words[0], from, 16);
        std::memcpy(&words[2], from + size - 16, 16);
        std::memcpy(out, &words[0], 16);
        std::memcpy(out + size - 16, &words[2], 16);
    } else {
        std::memcpy(out, from, size);
    }
    return out + size;
}

template <typename Info>
std::string flagSetText(Bits<typename Info::Type> value) {
    using U = Unsigned<Info>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    constexpr std::size_t kWordBits = Table::kWordBits;
    const auto set = static_cast<U>(value);

    // Listed: every member with no bit outside `set`.
    const auto missing = static_cast<U>(~set);
    std::uint64_t listed[Table::kWords] = {};
    for (std::size_t byte = 0; byte < Table::kBytes; ++byte) {
        const auto& having = table.havingBits[byte][(missing >> (8 * byte)) & 0xff];
        for (std::size_t w = 0; w < Table::kWords; ++w) listed[w] |= having[w];
    }
    bool anyListed = false;
    for (std::size_t w = 0; w < Table::kWords; ++w) {
        const std::size_t inWord = Table::kSize - w * kWordBits;
        const std::uint64_t valid = inWord >= kWordBits ? ~0ULL : (1ULL << inWord) - 1;
        listed[w] = ~listed[w] & valid;
        anyListed = anyListed || listed[w] != 0;
    }

    U named = 0;
    std::size_t size = 0;
    for (std::size_t byte = 0; byte < Table::kMemberBytes; ++byte) {
        const auto pattern = static_cast<std::size_t>((listed[byte / 8] >> (8 * (byte % 8))) & 0xff);
        named = static_cast<U>(named | table.bitsOfMembers[byte][pattern]);
        size += table.charsOfMembers[byte][pattern];
    }
    const auto leftover = static_cast<U>(set & ~named);

    // The first piece has no separator before it; the leftover has one unless it is first.
    const std::size_t skipped = anyListed ? kSeparatorSize : 0;
    size -= skipped;
    if (leftover != 0) size += skipped + hexLength(leftover);
    size += 2 + hexLength(set) + 1;

    return makeString(size, [&](char* out) {
        // Listed members as runs of consecutive declarations: each run is one span of the pool,
        // which already holds the pieces with their separators in between.
        std::size_t skip = skipped;
        for (std::size_t w = 0; w < Table::kWords; ++w) {
            for (std::uint64_t rest = listed[w]; rest != 0;) {
                const int start = lowestBit(rest);
                const std::uint64_t unlisted = ~(rest >> start);
                const int end = unlisted == 0 ? static_cast<int>(kWordBits) : start + lowestBit(unlisted);
                const std::size_t first = w * kWordBits + static_cast<std::size_t>(start);
                const std::size_t last = w * kWordBits + static_cast<std::size_t>(end);
                const std::size_t begin = table.offsets[first] + skip;
                out = copyPiece(out, table.pool + begin, table.offsets[last] - begin);
                skip = 0;
                rest = end == static_cast<int>(kWordBits) ? 0 : rest & (~0ULL << end);
            }
        }
        if (leftover != 0) {
            if (anyListed) out = copyPiece(out, kSeparator, kSeparatorSize);
            out = writeHex(out, leftover);
        }
        *out++ = ' ';
        *out++ = '(';
        out = writeHex(out, set);
        *out = ')';
    });
}

}  // namespace korvane::hardware::graphics::common::V1_0::detail

#endif  // KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H
