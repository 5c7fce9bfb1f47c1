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

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace korvane::hardware::details {

// The unsigned type whose bit pattern is printed for an integral type T.
template <typename T>
using HexBits =
    typename std::conditional_t<std::is_same_v<T, bool>, std::enable_if<true, unsigned>, std::make_unsigned<T>>::type;

// Number of characters of the hex text of `bits`: "0" for zero, else the digits plus the prefix.
template <typename U>
constexpr std::size_t hexLength(U bits, bool prefix = true) noexcept {
    static_assert(std::is_unsigned_v<U>);
    if (bits == 0) return 1;
    int width = 0;  // significant bits
    if constexpr (sizeof(U) <= sizeof(unsigned)) {
        width = std::numeric_limits<unsigned>::digits - __builtin_clz(bits);
    } else {
        width = std::numeric_limits<unsigned long long>::digits - __builtin_clzll(bits);
    }
    return static_cast<std::size_t>((width + 3) / 4) + (prefix ? 2 : 0);
}

// The most characters a hex text of U can have.
template <typename U>
inline constexpr std::size_t kMaxHexLength = 2 + 2 * sizeof(U);

// Writes the text that `hexLength(bits, prefix)` measured, starting at `out`; returns its end.
template <typename U>
constexpr char* writeHex(char* out, U bits, bool prefix = true) noexcept {
    static_assert(std::is_unsigned_v<U>);
    constexpr char kDigits[] = "0123456789abcdef";
    char* const end = out + hexLength(bits, prefix);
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

// Returns the hex text of `value`'s bit pattern: "0x" and lowercase digits when `prefix` is set and
// the value is non-zero, the bare digits otherwise; 0 gives "0". Never locale-dependent.
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value, T>>
[[nodiscard]] std::string toHexString(T value, bool prefix = true) {
    const auto bits = static_cast<HexBits<T>>(value);
    char buffer[kMaxHexLength<HexBits<T>>];
    return std::string(buffer, writeHex(buffer, bits, prefix));
}

// Only these two instantiations live in (and are exported by) the shared object; any other is
// instantiated in the caller with the caller's own visibility.
extern template KORVANE_GFX_EXPORT std::string toHexString<int, int>(int value, bool prefix);
extern template KORVANE_GFX_EXPORT std::string toHexString<unsigned long long, unsigned long long>(
    unsigned long long value, bool prefix);

}  // namespace korvane::hardware::details

#endif  // KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H
