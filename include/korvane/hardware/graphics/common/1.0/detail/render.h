// The one renderer behind every text of the package: the exported toString functions (src/types.cpp
// instantiates it) and the header-only forms of text.h and fmt.h run the same code, so they cannot
// drift apart.
//
// Each member table (members.h) is compiled, at compile time, into the shapes the two texts want:
//
//   - a pool holding every member's text preceded by its separator, in declaration order
//     (" | UNKNOWN | ARBITRARY | ..."), so that a run of consecutive listed members is one copy;
//   - for each 4-bit digit of the value and each of its 16 patterns, the set of members that have
//     a bit there; a member is listed unless it has a bit that the value lacks, so the listed
//     members of any value are found with one lookup per digit instead of a test per member;
//   - the flag-set text of every member value, finished: most values in real dumps are exactly a
//     named combination, and their text is then one copy;
//   - for the single-value text (and to find those finished texts), the first-declared member of
//     each small value (a direct index), and of the other values (a small hash table).
//
// Member sets are as wide as the table needs: one word of the narrowest unsigned type up to 64
// members, several 64-bit words beyond. A text is handed to a sink as characters and a length: a
// member's name or finished text straight from the tables, any other text written once into a
// buffer on the stack (measuring it first would walk its members twice, which costs more than the
// one copy the sink makes). The sink puts it into a string, a caller's buffer or a formatter's.
//
// Everything is a template over a member table `Info` (an EnumInfo: `Type` and `members`), so that
// other tables, larger ones among them, go through the very same code. Not part of the interface.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_RENDER_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_RENDER_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>

namespace korvane::hardware::graphics::common::V1_0::detail {

inline constexpr char kSeparator[] = " | ";
inline constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;

// The narrowest unsigned type that holds `count` members' bits (a 64-bit word per 64 beyond that).
template <std::size_t count>
using MemberWord = std::conditional_t<
    count <= 8, std::uint8_t,
    std::conditional_t<count <= 16, std::uint16_t, std::conditional_t<count <= 32, std::uint32_t, std::uint64_t>>>;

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
        if (out != nullptr) details::internal::writeHex(out + size, leftover);
        size += details::internal::hexLength(leftover);
    }
    if (out != nullptr) {
        out[size] = ' ';
        out[size + 1] = '(';
        details::internal::writeHex(out + size + 2, set);
        out[size + 2 + details::internal::hexLength(set)] = ')';
    }
    return size + 2 + details::internal::hexLength(set) + 1;
}

template <typename Info>
constexpr bool isFirstOfItsValue(std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
        if (Info::members[j].value == Info::members[i].value) return false;
    }
    return true;
}

// The sizes of a table's two pools of text: every member's piece, and the finished texts.
struct PoolSizes {
    std::size_t names = 0;
    std::size_t finished = 0;
};

template <typename Info>
constexpr PoolSizes poolSizes() {
    PoolSizes sizes;
    for (std::size_t i = 0; i < Info::members.size(); ++i) {
        sizes.names += kSeparatorSize + Info::members[i].name.size();
        if (isFirstOfItsValue<Info>(i)) {
            sizes.finished +=
                slowFlagSetText<Info>(static_cast<UnsignedBits<typename Info::Type>>(Info::members[i].value), nullptr);
        }
    }
    return sizes;
}

// The pool sizes of a table, derived here (or, for the package's own tables, read from the
// generated tables.h).
template <typename Info>
inline constexpr PoolSizes kPoolSizes = poolSizes<Info>();

// Every field is listed, in declaration order, in forEachField below: the generated tables are
// written, and checked against compile(), field by field.
template <typename Info>
struct CompiledTable {
    static constexpr std::size_t kSize = Info::members.size();
    // The value is read in digits of kDigitBits; each digit's table has 2^kDigitBits sets.
    static constexpr std::size_t kDigitBits = sizeof(UnsignedBits<typename Info::Type>) > 4 ? 8 : 4;
    static constexpr std::size_t kPatterns = std::size_t{1} << kDigitBits;
    static constexpr std::size_t kDigits = 8 * sizeof(UnsignedBits<typename Info::Type>) / kDigitBits;
    static constexpr std::size_t kWordBits = 64;
    static constexpr std::size_t kWords = (kSize + kWordBits - 1) / kWordBits;
    // Values below this are looked up directly; most members of the code types are small.
    static constexpr std::size_t kDirect = 64;
    static constexpr PoolSizes kPools = kPoolSizes<Info>;
    static_assert(kPools.names <= std::numeric_limits<std::uint16_t>::max() &&
                      kPools.finished <= std::numeric_limits<std::uint16_t>::max(),
                  "pool offsets are 16-bit");
    using Word = MemberWord<kSize>;
    using Index = std::conditional_t<(kSize < 255), std::uint8_t, std::uint16_t>;
    static constexpr Index kNone = std::numeric_limits<Index>::max();

    // Runs are copied in 16-byte blocks into a buffer with room to spare, so the pool has 16
    // bytes to spare too.
    static constexpr std::size_t kBlock = 16;
    UnsignedBits<typename Info::Type> values[kSize] = {};
    char pool[kPools.names + kBlock] = {};

    // Which set bits a flag-set text leaves over: a bit that no member has, always; a bit that some
    // member has on its own (a single-bit member), never, since that member is then listed; any
    // other bit only when no listed member has it, which is the one case that needs a test.
    UnsignedBits<typename Info::Type> uncoverable = 0;
    UnsignedBits<typename Info::Type> ambiguous = 0;
    std::uint16_t offsets[kSize + 1] = {};  // member i's piece is pool[offsets[i], offsets[i + 1])
    Word havingBits[kDigits][kPatterns][kWords] = {};
    // Members with a bit in each 32-bit half: one lookup for a half of the value that is zero,
    // which the high half of most 64-bit values is.
    static constexpr std::size_t kHalves = (sizeof(UnsignedBits<typename Info::Type>) + 3) / 4;
    static constexpr std::size_t kDigitsPerHalf = kDigits / kHalves;
    Word havingInHalf[kHalves][kWords] = {};  // members with a bit among pattern x of digit k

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

    // The longest text of either form: every member, a leftover and the echo.
    static constexpr std::size_t kMaxLength =
        kPools.names + 2 * details::internal::kMaxHexLength<UnsignedBits<typename Info::Type>> + 2;
    // A buffer for writeFlagSet: the longest text and a block to spare.
    static constexpr std::size_t kBufferSize = kMaxLength + kBlock;
};

template <typename Info>
constexpr CompiledTable<Info> compile() {
    using Table = CompiledTable<Info>;
    using U = UnsignedBits<typename Info::Type>;
    using Word = typename Table::Word;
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
    U coverable = 0;
    U singleBits = 0;
    for (const U value : table.values) {
        coverable = static_cast<U>(coverable | value);
        if (value != 0 && (value & (value - 1)) == 0) singleBits = static_cast<U>(singleBits | value);
    }
    table.uncoverable = static_cast<U>(~coverable);
    table.ambiguous = static_cast<U>(coverable & ~singleBits);
    table.finishedAt[Table::kSize] = static_cast<std::uint16_t>(finished);

    // Each pattern's set is the set of its lowest bit joined with that of the rest of the pattern.
    for (std::size_t digit = 0; digit < Table::kDigits; ++digit) {
        auto& sets = table.havingBits[digit];
        for (std::size_t bit = 0; bit < Table::kDigitBits; ++bit) {
            const auto mask = static_cast<U>(U{1} << (Table::kDigitBits * digit + bit));
            for (std::size_t i = 0; i < Table::kSize; ++i) {
                if ((table.values[i] & mask) == 0) continue;
                Word& word = sets[std::size_t{1} << bit][i / Table::kWordBits];
                word = static_cast<Word>(word | static_cast<Word>(1ULL << (i % Table::kWordBits)));
            }
        }
        for (std::size_t pattern = 3; pattern < Table::kPatterns; ++pattern) {
            const std::size_t lowest = pattern & (~pattern + 1);
            if (lowest == pattern) continue;
            for (std::size_t w = 0; w < Table::kWords; ++w) {
                sets[pattern][w] = static_cast<Word>(sets[lowest][w] | sets[pattern - lowest][w]);
            }
        }
    }

    for (std::size_t half = 0; half < Table::kHalves; ++half) {
        for (std::size_t digit = half * Table::kDigitsPerHalf; digit < (half + 1) * Table::kDigitsPerHalf; ++digit) {
            for (std::size_t w = 0; w < Table::kWords; ++w) {
                table.havingInHalf[half][w] =
                    static_cast<Word>(table.havingInHalf[half][w] | table.havingBits[digit][Table::kPatterns - 1][w]);
            }
        }
    }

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

// Calls f(name, field of each table...) for every field of CompiledTable, in declaration order.
template <typename F, typename... Tables>
constexpr void forEachField(F&& f, Tables&... tables) {
    f("values", tables.values...);
    f("pool", tables.pool...);
    f("uncoverable", tables.uncoverable...);
    f("ambiguous", tables.ambiguous...);
    f("offsets", tables.offsets...);
    f("havingBits", tables.havingBits...);
    f("havingInHalf", tables.havingInHalf...);
    f("finished", tables.finished...);
    f("finishedAt", tables.finishedAt...);
    f("direct", tables.direct...);
    f("largest", tables.largest...);
    f("hashed", tables.hashed...);
}

template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
constexpr bool sameField(T a, T b) {
    return a == b;
}
template <typename T, std::size_t n>
constexpr bool sameField(const T (&a)[n], const T (&b)[n]) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!sameField(a[i], b[i])) return false;
    }
    return true;
}

// Whether two tables of Info are the same in every field.
template <typename Info>
constexpr bool sameTable(const CompiledTable<Info>& a, const CompiledTable<Info>& b) {
    bool same = true;
    forEachField([&](const char*, const auto& x, const auto& y) { same = same && sameField(x, y); }, a, b);
    return same;
}

template <typename Info>
inline constexpr CompiledTable<Info> kTable = compile<Info>();

}  // namespace korvane::hardware::graphics::common::V1_0::detail

// The package's own tables, as constant data: a consumer's compiler reads them instead of running
// compile() in every translation unit. The library's build checks them against compile().
#ifndef KORVANE_GFX_V1_0_DERIVE_TABLES
#include <korvane/hardware/graphics/common/1.0/detail/tables.h>
#endif

namespace korvane::hardware::graphics::common::V1_0::detail {

inline int lowestBit(std::uint64_t word) {
    return __builtin_ctzll(word);
}

// Copies `size` characters, from sizeof(Word) to twice that, as two overlapping words.
template <typename Word>
inline void copyHeadAndTail(char* out, const char* from, std::size_t size) {
    Word head[2];
    Word tail[2];
    constexpr std::size_t kHalf = sizeof head;
    std::memcpy(head, from, kHalf);
    std::memcpy(tail, from + size - kHalf, kHalf);
    std::memcpy(out, head, kHalf);
    std::memcpy(out + size - kHalf, tail, kHalf);
}

// Copies a piece of up to 32 characters without a library call; longer ones go to memcpy.
inline char* copyPiece(char* out, const char* from, std::size_t size) {
    if (size < 4) {
        for (std::size_t i = 0; i < size; ++i) out[i] = from[i];
    } else if (size < 8) {
        copyHeadAndTail<std::uint16_t>(out, from, size);
    } else if (size < 16) {
        copyHeadAndTail<std::uint32_t>(out, from, size);
    } else if (size <= 32) {
        copyHeadAndTail<std::uint64_t>(out, from, size);
    } else {
        std::memcpy(out, from, size);
    }
    return out + size;
}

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
        char hex[details::internal::kMaxHexLength<UnsignedBits<typename Info::Type>>];
        return sink(static_cast<const char*>(hex),
                    static_cast<std::size_t>(details::internal::writeHex(hex, bits) - hex));
    });
}

// Writes the listed members (runs of consecutive declarations, each one span of the pool, which
// holds the pieces with their separators in between), then the leftover and the echo, into a
// buffer of Table::kBufferSize: a run is copied in whole blocks, whose spare end the next piece
// overwrites.
template <typename Info>
char* writeFlagSet(char* out, UnsignedBits<typename Info::Type> set,
                   const std::uint64_t (&listed)[CompiledTable<Info>::kWords]) {
    using U = UnsignedBits<typename Info::Type>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    constexpr std::size_t kWordBits = Table::kWordBits;
    char* const first = out;
    std::size_t skip = kSeparatorSize;  // the first piece has no separator before it
    auto run = [&](std::size_t start, std::size_t end) {
        const std::size_t begin = table.offsets[start] + skip;
        const std::size_t size = table.offsets[end] - begin;
        for (std::size_t at = 0; at < size; at += Table::kBlock) {
            std::memcpy(out + at, table.pool + begin + at, Table::kBlock);
        }
        out += size;
        skip = 0;
    };
    if constexpr (Table::kSize < kWordBits) {
        // One word with a clear top bit: every run ends inside it.
        for (std::uint64_t rest = listed[0]; rest != 0;) {
            const int start = lowestBit(rest);
            const int end = start + lowestBit(~(rest >> start));
            run(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
            rest &= ~0ULL << end;
        }
    } else {
        // A run that reaches the end of a word continues into the next one.
        std::size_t openStart = 0;
        bool open = false;
        for (std::size_t w = 0; w < Table::kWords; ++w) {
            std::uint64_t rest = listed[w];
            if (open && (rest & 1) == 0) {
                open = false;
                run(openStart, w * kWordBits);
            }
            while (rest != 0) {
                const int start = lowestBit(rest);
                const std::uint64_t unlisted = ~(rest >> start);
                if (unlisted == 0 || start + lowestBit(unlisted) >= static_cast<int>(kWordBits)) {
                    if (!open) openStart = w * kWordBits + static_cast<std::size_t>(start);
                    open = true;
                    break;
                }
                const int end = start + lowestBit(unlisted);
                run(open ? openStart : w * kWordBits + static_cast<std::size_t>(start),
                    w * kWordBits + static_cast<std::size_t>(end));
                open = false;
                rest &= ~0ULL << end;
            }
        }
        if (open) run(openStart, Table::kSize);
    }
    auto leftover = static_cast<U>(set & table.uncoverable);
    for (auto rest = static_cast<U>(set & table.ambiguous); rest != 0; rest = static_cast<U>(rest & (rest - 1))) {
        const auto bit = static_cast<std::size_t>(lowestBit(rest));
        const auto& having = table.havingBits[bit / Table::kDigitBits][std::size_t{1} << (bit % Table::kDigitBits)];
        bool covered = false;
        for (std::size_t w = 0; w < Table::kWords; ++w) covered = covered || (having[w] & listed[w]) != 0;
        if (!covered) leftover = static_cast<U>(leftover | (U{1} << bit));
    }
    if (leftover != 0) {
        if (out != first) out = copyPiece(out, kSeparator, kSeparatorSize);
        out = details::internal::writeHex(out, leftover);
    }
    *out++ = ' ';
    *out++ = '(';
    out = details::internal::writeHex(out, set);
    *out++ = ')';
    return out;
}

// Writes the flag-set text of `set`, a value that no member has, into `room`, which has
// Table::kBufferSize bytes; returns its end.
template <typename Info>
inline char* writeUnnamedFlagSet(UnsignedBits<typename Info::Type> set, char* room) {
    using U = UnsignedBits<typename Info::Type>;
    using Table = CompiledTable<Info>;
    constexpr const Table& table = kTable<Info>;
    // Listed: every member with no bit outside `set`.
    std::uint64_t listed[Table::kWords] = {};
    const auto missing = static_cast<U>(~set);
    for (std::size_t half = 0; half < Table::kHalves; ++half) {
        if (static_cast<std::uint32_t>(set >> (16 * half) >> (16 * half)) == 0) {
            for (std::size_t w = 0; w < Table::kWords; ++w) listed[w] |= table.havingInHalf[half][w];
            continue;
        }
        for (std::size_t digit = half * Table::kDigitsPerHalf; digit < (half + 1) * Table::kDigitsPerHalf; ++digit) {
            const auto& having =
                table.havingBits[digit][(missing >> (Table::kDigitBits * digit)) & (Table::kPatterns - 1)];
            for (std::size_t w = 0; w < Table::kWords; ++w) listed[w] |= having[w];
        }
    }
    for (std::size_t w = 0; w < Table::kWords; ++w) {
        const std::size_t inWord = Table::kSize - w * Table::kWordBits;
        listed[w] = ~listed[w] & (inWord >= Table::kWordBits ? ~0ULL : (1ULL << inWord) - 1);
    }
    return writeFlagSet<Info>(room, set, listed);
}

// writeUnnamedFlagSet, out of line: the header-only forms call it, so that a consumer's optimiser
// compiles the renderer once per type, not once per sink and call. (The shared object inlines it.)
template <typename Info>
[[gnu::noinline]] char* writeUnnamedFlagSetOutOfLine(UnsignedBits<typename Info::Type> set, char* room) {
    return writeUnnamedFlagSet<Info>(set, room);
}

// A sink that can lend room to render in: room(size) is a place with `size` bytes to write, or
// nullptr, and written(end) what the sink returns for the text that ends at `end`.
template <typename Sink, typename = void>
struct LendsRoom : std::false_type {};
template <typename Sink>
struct LendsRoom<Sink, std::void_t<decltype(std::declval<const Sink&>().room(std::size_t{}))>> : std::true_type {};

// Hands the flag-set text of `value` to sink(const char* text, std::size_t size): a member value's
// finished text, or the text that `write` (writeUnnamedFlagSet or its out-of-line form) writes for
// it on the stack; or, to a sink that lends room for any text of the type, the text written there
// in place.
template <typename Info, char* (*write)(UnsignedBits<typename Info::Type>, char*) = &writeUnnamedFlagSetOutOfLine<Info>,
          typename Sink>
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
        if (char* const room = sink.room(Table::kBufferSize)) return sink.written(write(set, room));
    }
    char text[Table::kBufferSize];
    const char* const end = write(set, text);
    return sink(static_cast<const char*>(text), static_cast<std::size_t>(end - text));
}

}  // namespace korvane::hardware::graphics::common::V1_0::detail

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_RENDER_H
