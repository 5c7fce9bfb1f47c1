// What a careful user would write instead of the library, for comparison only, each producing
// exactly the library's texts (the benchmark checks that before it measures):
//
//   - switchText: a `switch` per type returning std::string (generated from the member tables by
//     generate_switch.cpp), std::to_chars for unnamed values;
//   - loopText: a loop over the members with `reserve`, appends, and std::to_chars for numbers;
//   - bufferedLoopText: the same loop written into a stack buffer, then one string;
//   - hexText / fmtHexText: std::to_chars into a buffer then std::string, and fmt::format with a
//     compiled format string;
//   - numberFromChars / numberStrtoull: a number read back as a log holds it ("0x" and hex
//     digits, or decimal digits), with std::from_chars after the prefix, and with std::strtoull
//     (base 0).

#ifndef KORVANE_GRAPHICS_COMMON_BENCH_ALTERNATIVES_H
#define KORVANE_GRAPHICS_COMMON_BENCH_ALTERNATIVES_H

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/members.h>

namespace alternatives {

namespace gfx = korvane::hardware::graphics::common::V1_0;

// "0x" and lowercase hex digits, "0" for zero, through std::to_chars.
template <typename Integer>
char* writeHex(char* out, Integer value) {
    const auto bits = static_cast<std::make_unsigned_t<Integer>>(value);
    if (bits == 0) {
        *out = '0';
        return out + 1;
    }
    out[0] = '0';
    out[1] = 'x';
    return std::to_chars(out + 2, out + 2 + 2 * sizeof bits, bits, 16).ptr;
}

inline unsigned long long numberFromChars(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    unsigned long long value = 0;
    std::from_chars(text.data() + (hex ? 2 : 0), text.data() + text.size(), value, hex ? 16 : 10);
    return value;
}

inline unsigned long long numberStrtoull(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 0);
}

template <typename Integer>
std::string hexText(Integer value) {
    char buffer[2 + 2 * sizeof(Integer)];
    return std::string(buffer, writeHex(buffer, value));
}

std::string fmtHexText(int value);

template <typename E>
std::string switchText(E value);

#define KGC_ALTERNATIVES_DECLARE(Enum, LIST, KIND) \
    template <>                                    \
    std::string switchText<gfx::Enum>(gfx::Enum value);
KORVANE_GFX_V1_0_TYPES(KGC_ALTERNATIVES_DECLARE)
#undef KGC_ALTERNATIVES_DECLARE

template <typename E>
std::string loopText(gfx::Bits<E> bits) {
    using U = gfx::UnsignedBits<E>;
    const auto set = static_cast<U>(bits);
    std::string out;
    out.reserve(256);
    U named = 0;
    for (const auto& member : gfx::members<E>()) {
        const auto value = static_cast<U>(member.value);
        if ((set & value) != value) continue;
        if (!out.empty()) out += " | ";
        out += member.name;
        named = static_cast<U>(named | value);
    }
    char buffer[2 + 2 * sizeof(U)];
    if (set != named) {
        if (!out.empty()) out += " | ";
        out.append(buffer, writeHex(buffer, static_cast<U>(set & ~named)));
    }
    out += " (";
    out.append(buffer, writeHex(buffer, set));
    out += ')';
    return out;
}

// The careful loop: the same walk over the members, written into a stack buffer with no bounds to
// check (room for every member, the leftover and the echo), then one string of the text's size.
template <typename E>
std::string bufferedLoopText(gfx::Bits<E> bits) {
    using U = gfx::UnsignedBits<E>;
    constexpr std::size_t kRoom = [] {
        std::size_t room = 2 * (2 + 2 * sizeof(U)) + 3 + 3;
        for (const auto& member : gfx::members<E>()) room += member.name.size() + 3;
        return room;
    }();
    const auto set = static_cast<U>(bits);
    char buffer[kRoom];
    char* out = buffer;
    U named = 0;
    for (const auto& member : gfx::members<E>()) {
        const auto value = static_cast<U>(member.value);
        if ((set & value) != value) continue;
        if (out != buffer) out = std::copy_n(" | ", 3, out);
        out = std::copy(member.name.begin(), member.name.end(), out);
        named = static_cast<U>(named | value);
    }
    if (set != named) {
        if (out != buffer) out = std::copy_n(" | ", 3, out);
        out = writeHex(out, static_cast<U>(set & ~named));
    }
    out = std::copy_n(" (", 2, out);
    out = writeHex(out, set);
    *out++ = ')';
    return std::string(buffer, out);
}

}  // namespace alternatives

#endif  // KORVANE_GRAPHICS_COMMON_BENCH_ALTERNATIVES_H
