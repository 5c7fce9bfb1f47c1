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
//   char text[kHexTextSize<unsigned>];
//   const char* end = writeHexText(text, 255u);   // [text, end) is "0xff"
//
// The instantiations for `int` and `unsigned long long` live in the shared object; other integral
// types are instantiated in the caller from the definition below.

#ifndef KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H
#define KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <climits>
#include <cstddef>
#include <string>
#include <type_traits>

// The hex writer behind toHexString and the texts: the library's internals, free to change and
// used by nothing outside it (the public names are those of `details` below).
namespace korvane::hardware::internal {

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
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (sizeof(U) <= sizeof(unsigned)) {
        width = static_cast<int>(sizeof(unsigned) * CHAR_BIT) - __builtin_clz(bits);
    } else {
        width = static_cast<int>(sizeof(unsigned long long) * CHAR_BIT) - __builtin_clzll(bits);
    }
#else
    for (; bits != 0; bits = static_cast<U>(bits >> 1)) ++width;
#endif
    return static_cast<std::size_t>((width + 3) / 4) + (prefix ? 2 : 0);
}

// The most characters a hex text of U can have.
template <typename U>
inline constexpr std::size_t kMaxHexLength = 2 + 2 * sizeof(U);

// The 256 pairs of hex digits, "00" to "ff".
inline constexpr char kHexPairs[] =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f"
    "404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f"
    "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f"
    "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f"
    "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf"
    "c0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
    "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";

// Writes the text that `hexLength(bits, prefix)` measured, starting at `out`; returns its end.
// Two digits at a time, from a table of the 256 digit pairs.
template <typename U>
constexpr char* writeHex(char* out, U bits, bool prefix = true) noexcept {
    static_assert(std::is_unsigned_v<U>);
    char* const end = out + hexLength(bits, prefix);
    if (bits == 0) {
        *out = '0';
        return end;
    }
    if (prefix) {
        out[0] = '0';
        out[1] = 'x';
    }
    char* p = end;
    for (; bits > 0xff; bits = static_cast<U>(bits >> 8)) {
        p -= 2;
        p[0] = kHexPairs[2 * (bits & 0xff)];
        p[1] = kHexPairs[2 * (bits & 0xff) + 1];
    }
    // The last one or two digits: no leading zero.
    if (bits > 0xf) {
        // One 16-bit move when run (bench/README.md: the same move in the loop above costs more
        // than it saves).
#if defined(__GNUC__) || defined(__clang__)
        if (!__builtin_is_constant_evaluated()) {
            __builtin_memcpy(p - 2, kHexPairs + 2 * bits, 2);
            return end;
        }
#endif
        p[-2] = kHexPairs[2 * bits];
        p[-1] = kHexPairs[2 * bits + 1];
    } else {
        p[-1] = kHexPairs[2 * bits + 1];
    }
    return end;
}

// A string of a text of at most `longest` characters (15 at most: the inline buffer of a string),
// made with a copy of constant size for each length: no library call for the copy, as a string made
// from a literal has none. A longer text is copied as any is.
template <std::size_t longest>
[[gnu::always_inline]] inline std::string shortString(const char* text, std::size_t size) {
    static_assert(longest <= 15, "longer texts do not fit a string's inline buffer");
    if (size > longest) return {text, size};
    switch (size) {
#define KORVANE_HARDWARE_INTERNAL_SHORT_STRING(n) \
    case n:                                       \
        return std::string(text, n);
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(1)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(2)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(3)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(4)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(5)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(6)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(7)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(8)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(9)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(10)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(11)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(12)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(13)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(14)
        KORVANE_HARDWARE_INTERNAL_SHORT_STRING(15)
#undef KORVANE_HARDWARE_INTERNAL_SHORT_STRING
        default:
            return {text, size};
    }
}

}  // namespace korvane::hardware::internal

namespace korvane::hardware::details {

// Returns the hex text of `value`'s bit pattern: "0x" and lowercase digits when `prefix` is set and
// the value is non-zero, the bare digits otherwise; 0 gives "0". Never locale-dependent.
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value, T>>
[[nodiscard]] std::string toHexString(T value, bool prefix = true) {
    const auto bits = static_cast<internal::HexBits<T>>(value);
    char buffer[internal::kMaxHexLength<internal::HexBits<T>>];
    // As short as the hex text of a 32-bit value: a constant-size copy.
    return internal::shortString<10>(buffer,
                                     static_cast<std::size_t>(internal::writeHex(buffer, bits, prefix) - buffer));
}

// The most characters toHexString can give for T: the room writeHexText needs.
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value, T>>
inline constexpr std::size_t kHexTextSize = internal::kMaxHexLength<internal::HexBits<T>>;

// Writes toHexString(value, prefix) at `out`, which has room for kHexTextSize<T> characters, and
// returns the end of the text: the same text with no string made (header-only, nothing exported).
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value, T>>
constexpr char* writeHexText(char* out, T value, bool prefix = true) noexcept {
    return internal::writeHex(out, static_cast<internal::HexBits<T>>(value), prefix);
}

// Only these two instantiations live in (and are exported by) the shared object; any other is
// instantiated in the caller with the caller's own visibility.
extern template KORVANE_GFX_EXPORT std::string toHexString<int, int>(int value, bool prefix);
extern template KORVANE_GFX_EXPORT std::string toHexString<unsigned long long, unsigned long long>(
    unsigned long long value, bool prefix);

}  // namespace korvane::hardware::details

#endif  // KORVANE_HARDWARE_DETAILS_TO_HEX_STRING_H
