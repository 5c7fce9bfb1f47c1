// Reading texts back: the inverse of both text forms.
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   parseValue<Transform>("ROT_180");              // Transform::ROT_180
//   parseValue<Transform>("0x5");                  // static_cast<Transform>(5)
//   parseFlagSet<Transform>("FLIP_H | ROT_90 (0x5)");  // 5
//   parseFlagSet<Transform>("FLIP_H|ROT_90");      // 5: spaces and the echo are optional
//   parseFlagSet<Hdr>(" (0)");                     // 0
//   parseFlagSet<Hdr>("HDR10 (0x3)");              // std::nullopt: the echo disagrees
//
// Both return std::nullopt for an unknown name, a malformed number, a number wider than the type,
// or an echo that disagrees with the pieces. Numbers are "0" or "0x" and hex digits, as the texts
// write them, and stand for a bit pattern of the type's width (so "0xffffffff" is -1 for a 32-bit
// type). For every value v, parseFlagSet<T>(toString<T>(v)) == v and
// parseValue<T>(toString(static_cast<T>(v))) == static_cast<T>(v).
//
// Header-only; usable in constant expressions.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/members.h>

namespace korvane::hardware::graphics::common::V1_0 {

namespace detail {

constexpr bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

constexpr int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0", or "0x"/"0X" and 1 or more hex digits whose value fits in U.
template <typename U>
constexpr std::optional<U> parseHex(std::string_view text) {
    if (text == "0") return U{0};
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    text.remove_prefix(2);
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > sizeof(U) * 2) return std::nullopt;
    U value = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        value = static_cast<U>(static_cast<U>(value << 4) | static_cast<U>(digit));
    }
    return value;
}

template <typename E>
constexpr std::optional<E> memberNamed(std::string_view name) {
    for (const auto& member : members<E>()) {
        if (member.name == name) return member.value;
    }
    return std::nullopt;
}

// One piece of a flag-set text: a member name or a number, as a bit pattern.
template <typename E>
constexpr std::optional<std::make_unsigned_t<Bits<E>>> pieceBits(std::string_view piece) {
    using U = std::make_unsigned_t<Bits<E>>;
    if (const auto member = memberNamed<E>(piece)) return static_cast<U>(*member);
    return parseHex<U>(piece);
}

}  // namespace detail

// The value of a single-value text: a member name (exactly as spelled) or a number. Returns
// std::nullopt for anything else.
template <typename E>
[[nodiscard]] constexpr std::optional<E> parseValue(std::string_view text) {
    using U = std::make_unsigned_t<Bits<E>>;
    text = detail::trim(text);
    if (const auto member = detail::memberNamed<E>(text)) return member;
    if (const auto bits = detail::parseHex<U>(text)) return static_cast<E>(*bits);
    return std::nullopt;
}

// The bit set of a flag-set text: names and numbers joined by '|', optionally followed by the echo
// "(number)", which must then equal the union of the pieces. The text " (0)" (the echo alone) is
// 0. Returns std::nullopt for an empty or malformed text, an unknown name or a disagreeing echo.
template <typename E>
[[nodiscard]] constexpr std::optional<Bits<E>> parseFlagSet(std::string_view text) {
    using U = std::make_unsigned_t<Bits<E>>;
    text = detail::trim(text);

    std::optional<U> echo;
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos) return std::nullopt;
        echo = detail::parseHex<U>(detail::trim(text.substr(open + 1, text.size() - open - 2)));
        if (!echo) return std::nullopt;
        text = detail::trim(text.substr(0, open));
        if (text.empty()) return static_cast<Bits<E>>(*echo);
    }
    if (text.empty()) return std::nullopt;

    U bits = 0;
    for (;;) {
        const std::size_t bar = text.find('|');
        const auto piece = detail::pieceBits<E>(detail::trim(text.substr(0, bar)));
        if (!piece) return std::nullopt;
        bits = static_cast<U>(bits | *piece);
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    if (echo && *echo != bits) return std::nullopt;
    return static_cast<Bits<E>>(bits);
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H
