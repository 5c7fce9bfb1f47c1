// Hexadecimal text of integers, the form in which every number appears in the library's texts.
//
// `toHexString(v)` is lowercase hex with a "0x" prefix and no leading zeros; zero is written as "0"
// with or without the prefix; a signed value is written as its two's-complement bit pattern. The
// text is always the classic-locale form, whatever global locale the program has installed.
//
//   using korvane::hardware::details::toHexString;
//   toHexString(255);                  // "0xff"
//   toHexString(-1);                   // "0xffffffff"
//   toHexString(255, /*prefix=*/false);  // "ff"
//   toHexString(0xffff000000000000ULL);  // "0xffff000000000000"
//
// The instantiations for `int` and `unsigned long long` live in the shared object; other integral
// types are instantiated in the caller from the definition below.

#ifndef KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H
#define KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H

#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/export.h>

namespace korvane::hardware::details {

namespace hex {

// The unsigned type whose bit pattern is printed for an integral type T.
template <typename T>
using Bits =
    typename std::conditional_t<std::is_same_v<T, bool>, std::enable_if<true, unsigned>, std::make_unsigned<T>>::type;

// Number of significant bits of a non-zero `bits`.
template <typename U>
constexpr int bitWidth(U bits) noexcept {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(U) <= sizeof(unsigned)) {
        return std::numeric_limits<unsigned>::digits - __builtin_clz(bits);
    } else {
        return std::numeric_limits<unsigned long long>::digits - __builtin_clzll(bits);
    }
#else
    int width = 0;
    for (; bits != 0; bits = static_cast<U>(bits >> 1)) ++width;
    return width;
#endif
}

// Number of characters of the hex text of `bits`: "0" for zero, else the digits plus the prefix.
template <typename U>
constexpr std::size_t length(U bits, bool prefix = true) noexcept {
    static_assert(std::is_unsigned_v<U>);
    if (bits == 0) return 1;
    return static_cast<std::size_t>((bitWidth(bits) + 3) / 4) + (prefix ? 2 : 0);
}

// Writes the text that `length(bits, prefix)` measured, starting at `out`; returns the end.
template <typename U>
constexpr char* write(char* out, U bits, bool prefix = true) noexcept {
    static_assert(std::is_unsigned_v<U>);
    constexpr char kDigits[] = "0123456789abcdef";
    const std::size_t size = length(bits, prefix);
    char* end = out + size;
    if (bits == 0) {
        *out = '0';
        return end;
    }
    if (prefix) {
        out[0] = '0';
        out[1] = 'x';
    }
    for (char* p = end; bits != 0; bits = static_cast<U>(bits >> 4)) *--p = kDigits[bits & 0xf];
    return end;
}

}  // namespace hex

// Returns the hex text of `value`'s bit pattern: "0x" and lowercase digits when `prefix` is set and
// the value is non-zero, the bare digits otherwise; 0 gives "0". Never locale-dependent.
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value, T>>
KORVANE_GFX_EXPORT std::string toHexString(T value, bool prefix = true);

template <typename T, typename>
std::string toHexString(T value, bool prefix) {
    const auto bits = static_cast<hex::Bits<T>>(value);
    std::string text(hex::length(bits, prefix), '\0');
    hex::write(text.data(), bits, prefix);
    return text;
}

extern template KORVANE_GFX_EXPORT std::string toHexString<int, int>(int value, bool prefix);
extern template KORVANE_GFX_EXPORT std::string toHexString<unsigned long long, unsigned long long>(
    unsigned long long value, bool prefix);

}  // namespace korvane::hardware::details

#endif  // KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H
