// The characters the command reads and writes by hand: blanks, ASCII case, hex digits, and the one
// spelling in which type names and annotate's keys are compared.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_CHARS_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_CHARS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace gfxcommon {

// A space or a tab: what may stand around a separator or between a user's words.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// `c` in lower case, if it is an ASCII capital; the global locale plays no part.
constexpr char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A quote that may stand around a key or a value.
constexpr bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Whether a name compares without `c`: '_' and '-' join words and are ignored.
constexpr bool isIgnoredInNames(char c) {
    return c == '_' || c == '-';
}

// The lowercase hex digits, by value.
inline constexpr char kHexDigits[] = "0123456789abcdef";

// Whether `c` is a hex digit, in either case.
constexpr bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f');
}

// `name` as names are compared: in lower case, without '_' and '-' ("Buffer_Usage" and
// "buffer-usage" are both "bufferusage").
inline std::string normalizedName(std::string_view name) {
    std::string normalized;
    normalized.reserve(name.size());
    for (const char c : name) {
        if (!isIgnoredInNames(c)) normalized += lowerAscii(c);
    }
    return normalized;
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_CHARS_H
