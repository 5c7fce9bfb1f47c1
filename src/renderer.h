// The one renderer behind all fourteen toString functions.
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
// A text is measured first and then written into a string allocated once at that length (no
// allocation when it fits the string's inline buffer).

#ifndef KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H
#define KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>

namespace korvane::hardware::graphics::common::V1_0::render {

template <typename E>
using Bits = std::underlying_type_t<E>;

template <typename E>
using Unsigned = std::make_unsigned_t<Bits<E>>;

inline constexpr char kSeparator[] = " | ";
inline constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;

// The narrowest unsigned type with a bit for every member of E.
template <std::size_t kMembers>
using MemberSet =
    std::conditional_t<kMembers <= 8, std::uint8_t,
                       std::conditional_t<kMembers <= 16, std::uint16_t,
                                          std::conditional_t<kMembers <= 32, std::uint32_t, std::uint64_t>>>;

template <typename E>
constexpr std::size_t poolSize() {
    std::size_t size = 0;
    for (const auto& member : members<E>()) size += kSeparatorSize + member.name.size();
    return size;
}

template <typename E>
struct CompiledTable {
    static constexpr std::size_t kSize = members<E>().size();
    static constexpr std::size_t kBytes = sizeof(Unsigned<E>);
    // Run lengths are counted in 64-bit words; a spare top bit keeps a full run's end countable.
    static_assert(kSize < 64, "member sets are 64-bit words with a spare bit");
    using Set = MemberSet<kSize>;

    Unsigned<E> values[kSize] = {};
    char pool[poolSize<E>()] = {};
    std::uint16_t offsets[kSize + 1] = {};  // member i's piece is pool[offsets[i], offsets[i + 1])
    Set havingBits[kBytes][256] = {};       // members with a bit among pattern x of byte k

    // For members 8k to 8k+7 chosen by the bits of pattern x: their bits ORed, and the length of
    // their pieces with separators. Sums over the bytes of a member set give the whole.
    static constexpr std::size_t kMemberBytes = (kSize + 7) / 8;
    Unsigned<E> bitsOfMembers[kMemberBytes][256] = {};
    std::uint16_t charsOfMembers[kMemberBytes][256] = {};

    std::size_t distinctValues = 0;
    Unsigned<E> sortedValues[kSize] = {};
    std::uint8_t firstMemberOf[kSize] = {};
};

template <typename E>
constexpr CompiledTable<E> compile() {
    using Table = CompiledTable<E>;
    using U = Unsigned<E>;
    Table table;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < Table::kSize; ++i) {
        const auto& member = members<E>()[i];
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
                if ((table.values[i] & bits) != 0) {
                    table.havingBits[byte][pattern] =
                        static_cast<typename Table::Set>(table.havingBits[byte][pattern] | (1ULL << i));
                }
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
        table.firstMemberOf[at] = static_cast<std::uint8_t>(i);
        ++table.distinctValues;
    }
    return table;
}

template <typename E>
inline constexpr CompiledTable<E> kTable = compile<E>();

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
    return makeString(details::hex::length(bits), [bits](char* out) { details::hex::write(out, bits); });
}

template <typename E>
std::string singleValueText(E value) {
    constexpr const CompiledTable<E>& table = kTable<E>;
    const auto bits = static_cast<Unsigned<E>>(value);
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

template <typename E>
std::string flagSetText(Bits<E> value) {
    using U = Unsigned<E>;
    using Table = CompiledTable<E>;
    constexpr const Table& table = kTable<E>;
    const auto set = static_cast<U>(value);

    // Listed: every member with no bit outside `set`.
    const auto missing = static_cast<U>(~set);
    std::uint64_t disqualified = 0;
    for (std::size_t byte = 0; byte < Table::kBytes; ++byte) {
        disqualified |= table.havingBits[byte][(missing >> (8 * byte)) & 0xff];
    }
    const std::uint64_t listed = ~disqualified & ((1ULL << Table::kSize) - 1);

    U named = 0;
    std::size_t size = 0;
    for (std::size_t byte = 0; byte < Table::kMemberBytes; ++byte) {
        const auto pattern = static_cast<std::size_t>((listed >> (8 * byte)) & 0xff);
        named = static_cast<U>(named | table.bitsOfMembers[byte][pattern]);
        size += table.charsOfMembers[byte][pattern];
    }
    const auto leftover = static_cast<U>(set & ~named);

    // The first piece has no separator before it; the leftover has one unless it is first.
    const std::size_t skipped = listed != 0 ? kSeparatorSize : 0;
    size -= skipped;
    if (leftover != 0) size += skipped + details::hex::length(leftover);
    size += 2 + details::hex::length(set) + 1;

    return makeString(size, [&](char* out) {
        // Listed members as runs of consecutive declarations: each run is one span of the pool,
        // which already holds the pieces with their separators in between.
        std::size_t skip = skipped;
        for (std::uint64_t rest = listed; rest != 0;) {
            const int start = lowestBit(rest);
            const int end = start + lowestBit(~(rest >> start));
            const std::size_t begin = table.offsets[start] + skip;
            out = copyPiece(out, table.pool + begin, table.offsets[end] - begin);
            skip = 0;
            rest &= ~0ULL << end;
        }
        if (leftover != 0) {
            if (listed != 0) out = copyPiece(out, kSeparator, kSeparatorSize);
            out = details::hex::write(out, leftover);
        }
        *out++ = ' ';
        *out++ = '(';
        out = details::hex::write(out, set);
        *out = ')';
    });
}

}  // namespace korvane::hardware::graphics::common::V1_0::render

#endif  // KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H
