// The one renderer behind all fourteen toString functions.
//
// Each type's member table (members.h) is turned at compile time into parallel arrays of values,
// name pointers and name lengths, which is what the hot loops want. A text is built in two passes:
// the first decides which members qualify and adds up the exact length, the second writes into a
// string allocated once at that length (no allocation at all when it fits the inline buffer).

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
struct CompiledTable {
    static constexpr std::size_t kSize = members<E>().size();
    Bits<E> values[kSize] = {};
    const char* names[kSize] = {};
    std::uint8_t lengths[kSize] = {};
};

template <typename E>
constexpr CompiledTable<E> compile() {
    CompiledTable<E> table;
    for (std::size_t i = 0; i < table.kSize; ++i) {
        const auto& member = members<E>()[i];
        table.values[i] = static_cast<Bits<E>>(member.value);
        table.names[i] = member.name.data();
        table.lengths[i] = static_cast<std::uint8_t>(member.name.size());
    }
    return table;
}

template <typename E>
inline constexpr CompiledTable<E> kTable = compile<E>();

// The flag-set pass records qualifying members as bits of one word.
static_assert(CompiledTable<Dataspace>::kSize <= 64);

inline constexpr char kSeparator[] = " | ";
inline constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;

// The hex text, written here rather than through the exported toHexString so that the call stays
// inside the object and can be inlined.
template <typename Unsigned>
std::string hexText(Unsigned bits) {
    std::string text(details::hex::length(bits), '\0');
    details::hex::write(text.data(), bits);
    return text;
}

template <typename E>
std::string singleValueText(E value) {
    constexpr const CompiledTable<E>& table = kTable<E>;
    const auto bits = static_cast<Bits<E>>(value);
    for (std::size_t i = 0; i < table.kSize; ++i) {
        if (table.values[i] == bits) return std::string(table.names[i], table.lengths[i]);
    }
    return hexText(static_cast<std::make_unsigned_t<Bits<E>>>(bits));
}

template <typename E>
std::string flagSetText(Bits<E> bits) {
    using Unsigned = std::make_unsigned_t<Bits<E>>;
    constexpr const CompiledTable<E>& table = kTable<E>;
    const auto set = static_cast<Unsigned>(bits);

    // Pass 1: which members qualify, which bits they name, and how long their names are.
    std::uint64_t listed = 0;
    std::size_t nameChars = 0;
    Unsigned named = 0;
    for (std::size_t i = 0; i < table.kSize; ++i) {
        const auto value = static_cast<Unsigned>(table.values[i]);
        const bool present = (set & value) == value;
        listed |= std::uint64_t{present} << i;
        nameChars += present ? table.lengths[i] : 0U;
        named = static_cast<Unsigned>(named | (present ? value : Unsigned{0}));
    }
    const auto leftover = static_cast<Unsigned>(set & ~named);

    std::size_t pieces = static_cast<std::size_t>(__builtin_popcountll(listed));
    const std::size_t leftoverChars = leftover != 0 ? details::hex::length(leftover) : 0;
    pieces += leftover != 0 ? 1 : 0;
    const std::size_t separators = pieces != 0 ? pieces - 1 : 0;
    const std::size_t echoChars = 2 + details::hex::length(set) + 1;
    const std::size_t size = nameChars + separators * kSeparatorSize + leftoverChars + echoChars;

    // Pass 2: write exactly `size` characters.
    std::string text(size, '\0');
    char* out = text.data();
    const char* separator = "";
    std::size_t separatorSize = 0;
    for (; listed != 0; listed &= listed - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctzll(listed));
        std::memcpy(out, separator, separatorSize);
        out += separatorSize;
        std::memcpy(out, table.names[i], table.lengths[i]);
        out += table.lengths[i];
        separator = kSeparator;
        separatorSize = kSeparatorSize;
    }
    if (leftover != 0) {
        std::memcpy(out, separator, separatorSize);
        out += separatorSize;
        out = details::hex::write(out, leftover);
    }
    *out++ = ' ';
    *out++ = '(';
    out = details::hex::write(out, set);
    *out = ')';
    return text;
}

}  // namespace korvane::hardware::graphics::common::V1_0::render

#endif  // KORVANE_GRAPHICS_COMMON_SRC_RENDERER_H
