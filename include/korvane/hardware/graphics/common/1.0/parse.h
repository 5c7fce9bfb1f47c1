// Reading texts back: the inverse of both text forms, and the one set of rules for numbers.
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   parseValue<Transform>("ROT_180");              // Transform::ROT_180
//   parseValue<Transform>("0x5");                  // static_cast<Transform>(5)
//   parseValue<Transform>("5");                    // the same: decimal is a number too
//   parseFlagSet<Transform>("FLIP_H | ROT_90 (0x5)");  // 5
//   parseFlagSet<Transform>("FLIP_H|ROT_90");      // 5: spaces and the echo are optional
//   parseFlagSet<Hdr>(" (0)");                     // 0
//   parseFlagSet<Hdr>("HDR10 (0x3)");              // std::nullopt: the echo disagrees
//   parseNumber<Dataspace>("-1");                  // bits 0xffffffff
//   parseNumber<Hdr>("0x100000000").error;         // ParseError::OutOfRange
//   parseNumber<BufferUsage>("0x133ULL").bits;     // 0x133: a C integer suffix is allowed
//   parseNumber<Hdr>("010").error;                 // ParseError::LeadingZero: hex or C's octal?
//   parseNumber<BufferUsage>("00000933", Digits::Hex).bits;  // 0x933: a dump's bare hex
//   parseFlagSet<BufferUsage>("cpu_read unknown 0x1|CPU_WRITE_NEVER (0x1)");  // 1: a field view
//   parseFlagSet<Dataspace>("Dataspace::V0_SRGB");  // 0x8810000: as a debugger names it
//   parseFlagSet<Transform>("flip_h, rot_90");     // 5: names in any case, ',' joins as '|' does
//   readFlagSet<Hdr>("DOLBY_VISION|HDR10").error;  // ParseError::TwoCodesOfOneField: it would be HLG
//
// Numbers, everywhere (parseNumber, a piece or the echo of a flag-set text, a single value): white
// space around them is ignored; "0x" or "0X" and hex digits are a bit pattern of the type's width,
// with any number of leading zeros; decimal is an optional '-' and digits, from -2147483648 to
// 4294967295 for the 32-bit types (above 2147483647 the bit pattern, as %u prints it) and from 0 to
// 18446744073709551615 for BufferUsage. A decimal number of more than one digit never starts with
// '0' ("010", "00000933" are refused as LeadingZero): it may be hex printed without its prefix, or
// C's octal, and either reading could be wrong. Either may end in a C integer suffix (u, l, ul, lu,
// ll, ull, llu, in either case: "0x133u", "1ULL"), which changes nothing. Nothing else is a number,
// and nothing is ever truncated. With Digits::Hex, for dumps that print bare hex, a number without
// the prefix is hex digits too ("00000933", "b00", "face"), and a '-' is refused.
//
// For every value v, parseFlagSet<T>(toString<T>(v)) == v and
// parseValue<T>(toString(static_cast<T>(v))) == static_cast<T>(v).
//
// Header-only; usable in constant expressions.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <korvane/hardware/graphics/common/1.0/members.h>

namespace korvane::hardware::graphics::common::V1_0 {

// Why a text was refused.
enum class ParseError {
    None,
    NotANumber,          // neither a member name nor a number by the number rules
    OutOfRange,          // a number that does not fit the type
    UnknownName,         // a piece that looks like a name but is no member of the type
    EmptyPiece,          // nothing between two '|', or before or after one
    Empty,               // no text at all
    UnmatchedParen,      // a ')' without its '(', or text after the echo
    EchoDisagrees,       // the echo is not the union of the pieces
    OutsideField,        // a field view's piece ("vendor 0x1") whose bits lie outside its field
    LeadingZero,         // decimal digits after a '0' ("010"): hex without its prefix, or C's octal
    TwoCodesOfOneField,  // two codes of one field, or of a code type, which together make a third
};

// How the digits of a number without a "0x" prefix are read.
enum class Digits {
    Decimal,  // the number rules above
    Hex,      // as hex digits, for dumps that print bare hex
};

// A number read by the number rules: its bit pattern, or why it was refused.
template <typename E>
struct ParsedNumber {
    UnsignedBits<E> bits = 0;
    ParseError error = ParseError::NotANumber;
    constexpr explicit operator bool() const noexcept { return error == ParseError::None; }
};

// `text` without the blanks (spaces, tabs, newlines, carriage returns) at either end.
[[nodiscard]] constexpr std::string_view stripBlanks(std::string_view text) noexcept {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Whether `a` and `b` are the same text ignoring ASCII case.
[[nodiscard]] constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

namespace internal {

// The index in members<E>() of the member named `name` in any case, or the member count. (An
// index rather than a pointer, which some compilers' sanitizers keep out of constant expressions.)
template <typename E>
constexpr std::size_t memberIndexNamed(std::string_view name) {
    const auto& all = members<E>();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (sameIgnoringCase(all[index].name, name)) return index;
    }
    return all.size();
}

}  // namespace internal

// The member of E named `name` in any case ("HLG", "hlg"), or nothing. No two members of a type
// differ only by case, so the name is never ambiguous.
template <typename E>
[[nodiscard]] constexpr std::optional<E> memberNamed(std::string_view name) noexcept {
    const std::size_t index = internal::memberIndexNamed<E>(name);
    if (index == members<E>().size()) return std::nullopt;
    return members<E>()[index].value;
}

namespace internal {

// The value of each hex digit, and 16 for every other character: one load per character.
struct HexDigits {
    unsigned char value[256]{};
    constexpr HexDigits() {
        for (unsigned c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
                       : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
                                              : 16;
        }
    }
};
inline constexpr HexDigits kHexDigits{};

constexpr unsigned hexDigit(char c) {
    return kHexDigits.value[static_cast<unsigned char>(c)];
}

// The length of the C integer suffix that ends `text`, 0 for none: u, l, ll, ul, lu, ull or llu, in
// either case ("ll" as "ll" or "LL", as C has it).
constexpr std::size_t integerSuffixLength(std::string_view text) {
    const auto isU = [](char c) { return c == 'u' || c == 'U'; };
    const auto isL = [](char c) { return c == 'l' || c == 'L'; };
    std::size_t rest = text.size();
    const bool unsignedFirst = rest > 0 && isU(text[rest - 1]);
    if (unsignedFirst) --rest;
    if (rest > 0 && isL(text[rest - 1])) {
        const char l = text[--rest];
        if (rest > 0 && text[rest - 1] == l) --rest;
        if (!unsignedFirst && rest > 0 && isU(text[rest - 1])) --rest;
    }
    return text.size() - rest;
}

}  // namespace internal

namespace internal {

// The eight characters of `text` from `at` as the bytes of a word, the first in the lowest byte:
// one load where the compiler can tell a constant expression apart, byte by byte in one.
constexpr std::uint64_t eightBytesAt(std::string_view text, std::size_t at) {
    std::uint64_t word = 0;
#if defined(__GNUC__) && defined(__BYTE_ORDER__)
    if (!__builtin_is_constant_evaluated()) {
        __builtin_memcpy(&word, text.data() + at, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word);
#endif
        return word;
    }
#endif
    for (unsigned i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
    return word;
}

// A value no eight hex digits have: eightHexDigits' answer when a byte is no digit.
inline constexpr std::uint64_t kNotEightHexDigits = ~std::uint64_t{0};

// The value of the eight hex digits in `word` (eightBytesAt's order: the most significant first),
// or kNotEightHexDigits: all eight checked and read at once, in 64-bit arithmetic.
constexpr std::uint64_t eightHexDigits(std::uint64_t word) {
    constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x80 * kEachByte;
    // A byte below 0x80 plus at most 0x50 carries into no other byte, and the sum has its high bit
    // set exactly when the byte is at least `low`. A byte of 0x80 or more passes neither test, with
    // or without a carry into it, so the word it spoils by its carries is refused anyway.
    const auto atLeast = [](std::uint64_t bytes, unsigned char low) { return bytes + (0x80U - low) * kEachByte; };
    const std::uint64_t digit = atLeast(word, '0') & ~atLeast(word, '9' + 1);
    const std::uint64_t folded = word | 0x20 * kEachByte;  // 'A' to 'F' as 'a' to 'f'
    const std::uint64_t letter = atLeast(folded, 'a') & ~atLeast(folded, 'f' + 1);
    if (((digit | letter) & kHighBits) != kHighBits) return kNotEightHexDigits;
    // A letter has bit 6 set and no digit has: its low four bits plus 9.
    std::uint64_t value = (word & 0x0f * kEachByte) + 9 * (word >> 6 & kEachByte);
    // Pairs of digits into bytes, pairs of bytes into 16 bits, then the two halves.
    value = (value << 4 | value >> 8) & 0x00ff00ff00ff00ffULL;
    value = (value << 8 | value >> 16) & 0x0000ffff0000ffffULL;
    return (value << 16 | value >> 32) & 0xffffffffULL;
}

// hexDigitsFrom for the texts that are not read eight digits at a time (short ones, and ones with
// more digits than fit): one digit at a time, after the leading zeros. Out of line, as they are
// rare in logs and each caller's copy would be compiled for nothing.
template <typename E>
[[gnu::noinline]] constexpr ParsedNumber<E> hexDigitsOneByOne(std::string_view text, std::size_t at) {
    using U = UnsignedBits<E>;
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t significant = text.size() - at;
    // Wide enough for any number that fits (one that does not is refused below). A character that
    // is no digit reads as 16, whose bit no digit has: one test after the loop finds it.
    std::uint64_t bits = 0;
    unsigned read = 0;
    for (; at < text.size(); ++at) {
        const unsigned digit = hexDigit(text[at]);
        read |= digit;
        bits = bits << 4 | digit;
    }
    if (read > 15) return {0, ParseError::NotANumber};
    if (significant > sizeof(U) * 2) return {0, ParseError::OutOfRange};
    return {static_cast<U>(bits), ParseError::None};
}

// The hex digits of `text` from `at` to its end as a bit pattern of E's width: every character must
// be a digit (a malformed number is never "out of range"), and the significant ones must fit.
template <typename E>
constexpr ParsedNumber<E> hexDigitsFrom(std::string_view text, std::size_t at) {
    using U = UnsignedBits<E>;
    if (at == text.size()) return {0, ParseError::NotANumber};
    // Up to the type's width of digits fit, leading zeros and all: read eight at a time, the text's
    // last eight bytes and, for more than eight digits, its first eight digits too. A text of at
    // least eight bytes with fewer digits has what comes before them read as zeros.
    if (const std::size_t digits = text.size() - at; digits <= 2 * sizeof(U) && text.size() >= 8) {
        std::uint64_t last = eightBytesAt(text, text.size() - 8);
        if (digits < 8) {
            const unsigned before = 8 * (8 - static_cast<unsigned>(digits));
            last = (last & ~std::uint64_t{0} << before) | (0x30 * 0x0101010101010101ULL >> (64 - before));
        }
        std::uint64_t bits = eightHexDigits(last);
        if (bits == kNotEightHexDigits) return {0, ParseError::NotANumber};
        if (digits > 8) {
            const std::uint64_t first = eightHexDigits(eightBytesAt(text, at));
            if (first == kNotEightHexDigits) return {0, ParseError::NotANumber};
            bits |= first >> (4 * (16 - digits)) << 32;
        }
        return {static_cast<U>(bits), ParseError::None};
    }
    return hexDigitsOneByOne<E>(text, at);
}

// Whether `text` starts with "0x" or "0X".
constexpr bool hasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// Up to 19 significant decimal digits cannot overflow 64 bits; a 20th may, and more always do.
inline constexpr std::size_t kSafeDigits = 19;

// Whether `text` is 1 to kSafeDigits decimal digits with no leading zero, and their value in
// `magnitude`: what most numbers are, read without the other steps of the rules.
constexpr bool plainDecimal(std::string_view text, unsigned long long& magnitude) {
    if (text.empty() || text.size() > kSafeDigits || text[0] < '1' || text[0] > '9') return false;
    const auto digitAt = [&](std::size_t at) {
        return static_cast<unsigned char>(static_cast<unsigned char>(text[at]) - '0');
    };
    // Two digits a round, after the first of an odd count (which is checked above).
    std::size_t at = text.size() % 2;
    magnitude = at == 1 ? digitAt(0) : 0;
    for (; at < text.size(); at += 2) {
        const unsigned long long high = digitAt(at);
        const unsigned long long low = digitAt(at + 1);
        if (high > 9 || low > 9) return false;
        magnitude = magnitude * 100 + high * 10 + low;
    }
    return true;
}

// parseNumber of a text that is not a plain hex or decimal number: every step of the rules. Kept
// out of line, so that the common numbers' path is small enough to sit in its callers.
template <typename E>
[[gnu::noinline]] constexpr ParsedNumber<E> numberByEveryRule(std::string_view text, Digits unprefixed) {
    using U = UnsignedBits<E>;
    constexpr bool wide = sizeof(U) == sizeof(unsigned long long);
    const auto refused = [](ParseError error) { return ParsedNumber<E>{0, error}; };
    text = stripBlanks(text);
    text.remove_suffix(internal::integerSuffixLength(text));
    const bool prefixed = internal::hasHexPrefix(text);
    if (prefixed || unprefixed == Digits::Hex) return internal::hexDigitsFrom<E>(text, prefixed ? 2 : 0);
    const bool negative = !text.empty() && text.front() == '-';
    std::size_t at = negative ? 1 : 0;
    if (at == text.size()) return refused(ParseError::NotANumber);
    const bool leadingZero = text[at] == '0' && text.size() - at > 1;
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t significant = text.size() - at;
    unsigned long long magnitude = 0;
    bool overflowed = false;
    for (std::size_t read = 0; at < text.size(); ++at, ++read) {
        const char c = text[at];
        if (c < '0' || c > '9') return refused(ParseError::NotANumber);
        const auto digit = static_cast<unsigned long long>(c - '0');
        if (read == kSafeDigits) overflowed = magnitude > (~0ULL - digit) / 10;
        magnitude = magnitude * 10 + digit;
    }
    if (leadingZero) return refused(ParseError::LeadingZero);
    if (overflowed || significant > kSafeDigits + 1) return refused(ParseError::OutOfRange);
    if constexpr (wide) {
        if (negative && magnitude != 0) return refused(ParseError::OutOfRange);
        return {static_cast<U>(magnitude), ParseError::None};
    } else {
        if (magnitude > (negative ? 0x80000000ULL : 0xffffffffULL)) return refused(ParseError::OutOfRange);
        return {static_cast<U>(negative ? 0x100000000ULL - magnitude : magnitude), ParseError::None};
    }
}

}  // namespace internal

// The bit pattern of a number of E's width, read by the number rules above.
template <typename E>
[[nodiscard]] constexpr ParsedNumber<E> parseNumber(std::string_view text, Digits unprefixed = Digits::Decimal) {
    using U = UnsignedBits<E>;
    constexpr bool wide = sizeof(U) == sizeof(unsigned long long);
    // What most numbers are, a hex number with its prefix or a plain decimal one, starts and ends
    // with a digit, and so has no blank, sign or suffix to take off: read at once.
    if (!text.empty() && internal::hexDigit(text.back()) <= 15) {
        if (internal::hasHexPrefix(text)) return internal::hexDigitsFrom<E>(text, 2);
        unsigned long long plain = 0;
        if (unprefixed == Digits::Decimal && internal::plainDecimal(text, plain) && (wide || plain <= 0xffffffffULL)) {
            return {static_cast<U>(plain), ParseError::None};
        }
    }
    return internal::numberByEveryRule<E>(text, unprefixed);
}

// The value of a single-value text: a member name (exactly as spelled) or a number. Returns
// std::nullopt for anything else.
template <typename E>
[[nodiscard]] constexpr std::optional<E> parseValue(std::string_view text) {
    text = stripBlanks(text);
    if (const auto member = memberNamed<E>(text)) return member;
    if (const auto number = parseNumber<E>(text)) return static_cast<E>(number.bits);
    return std::nullopt;
}

namespace internal {

// A field of a bit-set type's layout: the label and mask that the field view's pieces name
// ("cpu_read unknown 0x1", "vendor 0x10000000"), and the names of its codes (by name, as two fields
// may both have a code of 0).
template <typename U>
struct Field {
    static constexpr std::size_t kMostCodes = 16;
    std::string_view label;
    U mask;
    std::string_view codes[kMostCodes];
    std::size_t codeCount;
};

// Each bit-set type's fields, from its layout in detail/member_lists.h, then one with no label. A
// code type has that one alone.
template <typename E>
struct FieldMasks {
    static constexpr Field<UnsignedBits<E>> fields[] = {{std::string_view(), 0, {}, 0}};
};
#define KORVANE_GFX_V1_0_PARSE_CODE(NAME) #NAME,
#define KORVANE_GFX_V1_0_PARSE_ONE(NAME) 1 +
#define KORVANE_GFX_V1_0_PARSE_FIELD(label, MASK, CODES) \
    Field<U>{#label, static_cast<U>(MASK), {CODES(KORVANE_GFX_V1_0_PARSE_CODE)}, CODES(KORVANE_GFX_V1_0_PARSE_ONE) 0},
#define KORVANE_GFX_V1_0_PARSE_LAYOUT(Enum, FIELDS)                                        \
    template <>                                                                            \
    struct FieldMasks<Enum> {                                                              \
        using U = UnsignedBits<Enum>;                                                      \
        static constexpr Field<U> fields[] = {FIELDS(KORVANE_GFX_V1_0_PARSE_FIELD)         \
                                                  Field<U>{std::string_view(), 0, {}, 0}}; \
    };
KORVANE_GFX_V1_0_FIELD_LAYOUTS(KORVANE_GFX_V1_0_PARSE_LAYOUT)
#undef KORVANE_GFX_V1_0_PARSE_LAYOUT
#undef KORVANE_GFX_V1_0_PARSE_FIELD
#undef KORVANE_GFX_V1_0_PARSE_ONE
#undef KORVANE_GFX_V1_0_PARSE_CODE

// The field of which the member named `name` (as declared) is a code: its index in
// FieldMasks<E>::fields, or the field count when it is the code of none (a flag, a combination, a
// mask). Every member of a code type is a code of its one field, index 0.
template <typename E>
constexpr std::size_t fieldOfCode(std::string_view name) {
    constexpr std::size_t kFields = std::size(FieldMasks<E>::fields) - 1;
    if constexpr (valueKind<E>() == ValueKind::Codes) {
        static_cast<void>(name);
        return 0;
    } else {
        for (std::size_t field = 0; field < kFields; ++field) {
            const auto& layout = FieldMasks<E>::fields[field];
            for (std::size_t code = 0; code < layout.codeCount; ++code) {
                if (layout.codes[code] == name) return field;
            }
        }
        return kFields;
    }
}

// The index of the member named as a debugger names it, "Type::NAME" or fully qualified, or the
// member count.
template <typename E>
constexpr std::size_t memberIndexNamedQualified(std::string_view piece) {
    const std::size_t none = members<E>().size();
    const std::size_t colons = piece.rfind("::");
    if (colons == std::string_view::npos) return none;
    const std::string_view scope = piece.substr(0, colons);
    constexpr std::string_view kNamespace = "korvane::hardware::graphics::common::V1_0::";
    const bool qualified = scope.size() == kNamespace.size() + typeName<E>().size() &&
                           sameIgnoringCase(scope.substr(0, kNamespace.size()), kNamespace);
    if (!sameIgnoringCase(scope, typeName<E>()) &&
        !(qualified && sameIgnoringCase(scope.substr(kNamespace.size()), typeName<E>()))) {
        return none;
    }
    return memberIndexNamed<E>(piece.substr(colons + 2));
}

// The bits of a piece of the short field view, as the command, the page and the debuggers write it:
// "LABEL unknown NUMBER" or "LABEL NUMBER" for a field (its bits must lie in the field), "other
// NUMBER" for bits outside every field, "unknown NUMBER" for a code type's value, "none" for no bits.
// NotANumber when the piece is none of these.
template <typename E>
constexpr ParsedNumber<E> readFieldViewPiece(std::string_view piece) {
    using U = UnsignedBits<E>;
    if (piece == "none") return {0, ParseError::None};
    const std::size_t space = piece.find(' ');
    if (space == std::string_view::npos) return {0, ParseError::NotANumber};
    const std::string_view label = piece.substr(0, space);
    std::string_view rest = stripBlanks(piece.substr(space + 1));
    const bool unknown = rest.substr(0, 8) == "unknown ";
    if (unknown) rest = stripBlanks(rest.substr(8));
    if (label == "unknown") {
        if constexpr (valueKind<E>() == ValueKind::Codes) return parseNumber<E>(rest);
        return {0, ParseError::NotANumber};
    }
    U allowed = 0;
    bool found = false;
    U fields = 0;
    for (const auto& field : FieldMasks<E>::fields) {
        fields = static_cast<U>(fields | field.mask);
        if (!field.label.empty() && field.label == label) {
            allowed = field.mask;
            found = true;
        }
    }
    if (label == "other" && !unknown) {
        allowed = static_cast<U>(~fields);
        found = valueKind<E>() == ValueKind::BitSet;
    }
    if (!found) return {0, ParseError::NotANumber};
    const auto number = parseNumber<E>(rest);
    if (!number) return number;
    if ((number.bits & ~allowed) != 0) return {number.bits, ParseError::OutsideField};
    return number;
}

}  // namespace internal

// A flag-set text read with the reason it was refused: the bits, or the error and the piece of the
// text it concerns (for EchoDisagrees, `bits` holds the union of the pieces and `echo` the echo).
template <typename E>
struct FlagSetReading {
    UnsignedBits<E> bits = 0;
    ParseError error = ParseError::None;
    std::string_view piece;
    UnsignedBits<E> echo = 0;
    // For TwoCodesOfOneField: the piece that gave the field's other code, and the field's label
    // (empty for a code type, whose values are its one field); `bits` holds the two codes together.
    std::string_view earlier;
    std::string_view field;
    constexpr explicit operator bool() const noexcept { return error == ParseError::None; }
};

// Reads names and numbers joined by '|' or ',', optionally followed by the echo "(number)", which
// must then equal the union of the pieces. The text " (0)" (the echo alone) is 0. A name is read in
// any case. A piece may also name a member as a debugger does ("Dataspace::V0_SRGB", or fully
// qualified), or be a piece of the short field view ("cpu_read unknown 0x1", "vendor 0x10000000",
// "other 0x400", "none"), so that every text the command, the page and the debugger printers show
// reads back to its value. Two different codes of one field (of a code type: two of its values)
// would silently make a third, so they are refused (TwoCodesOfOneField) unless an echo that agrees
// says that the union is meant, as every flag-set text does.
template <typename E>
[[nodiscard]] constexpr FlagSetReading<E> readFlagSet(std::string_view text) {
    using U = UnsignedBits<E>;
    const auto refused = [](ParseError error, std::string_view piece) {
        return FlagSetReading<E>{0, error, piece, 0, {}, {}};
    };
    text = stripBlanks(text);
    std::optional<U> echo;
    if (!text.empty() && text.back() == ')') {
        const std::size_t open = text.rfind('(');
        if (open == std::string_view::npos) return refused(ParseError::UnmatchedParen, text);
        const std::string_view echoText = text.substr(open + 1, text.size() - open - 2);
        const auto number = parseNumber<E>(echoText);
        if (!number) return refused(number.error, stripBlanks(echoText));
        echo = number.bits;
        text = stripBlanks(text.substr(0, open));
        if (text.empty()) return {number.bits, ParseError::None, {}, number.bits, {}, {}};
    }
    if (text.empty()) return refused(ParseError::Empty, text);

    U bits = 0;
    // The first code each field was given, and by which piece; the first field given two.
    constexpr std::size_t kFields = std::size(internal::FieldMasks<E>::fields);
    U codes[kFields] = {};
    std::string_view codePieces[kFields] = {};
    FlagSetReading<E> twoCodes{0, ParseError::None, {}, 0, {}, {}};
    const auto code = [&](std::size_t field, U value, std::string_view piece) {
        if (field + 1 >= kFields && valueKind<E>() == ValueKind::BitSet) return;
        if (codePieces[field].empty()) {
            codes[field] = value;
            codePieces[field] = piece;
        } else if (codes[field] != value && twoCodes.error == ParseError::None) {
            twoCodes = {static_cast<U>(codes[field] | value),
                        ParseError::TwoCodesOfOneField,
                        piece,
                        0,
                        codePieces[field],
                        internal::FieldMasks<E>::fields[field].label};
        }
    };
    for (;;) {
        const std::size_t bar = text.find_first_of("|,");
        const std::string_view piece = stripBlanks(text.substr(0, bar));
        if (piece.empty()) return refused(ParseError::EmptyPiece, piece);
        const auto& all = members<E>();
        if (const std::size_t member = internal::memberIndexNamed<E>(piece); member < all.size()) {
            bits = static_cast<U>(bits | static_cast<U>(all[member].value));
            code(internal::fieldOfCode<E>(all[member].name), static_cast<U>(all[member].value), piece);
        } else if (const auto number = parseNumber<E>(piece)) {
            bits = static_cast<U>(bits | number.bits);
            if constexpr (valueKind<E>() == ValueKind::Codes) code(0, number.bits, piece);
        } else if (const std::size_t qualified = internal::memberIndexNamedQualified<E>(piece);
                   qualified < all.size()) {
            bits = static_cast<U>(bits | static_cast<U>(all[qualified].value));
            code(internal::fieldOfCode<E>(all[qualified].name), static_cast<U>(all[qualified].value), piece);
        } else if (const auto field = internal::readFieldViewPiece<E>(piece);
                   field || field.error == ParseError::OutsideField) {
            if (!field) return {field.bits, ParseError::OutsideField, piece, 0, {}, {}};
            bits = static_cast<U>(bits | field.bits);
        } else {
            const char first = piece.front();
            const bool nameLike = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_';
            if (piece.find_first_of("()") != std::string_view::npos) {
                return refused(ParseError::UnmatchedParen, piece);
            }
            return refused(nameLike ? ParseError::UnknownName : number.error, piece);
        }
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    if (echo && *echo == bits) return {bits, ParseError::None, {}, bits, {}, {}};
    if (twoCodes.error != ParseError::None) return twoCodes;
    if (echo) return {bits, ParseError::EchoDisagrees, {}, *echo, {}, {}};
    return {bits, ParseError::None, {}, bits, {}, {}};
}

// The bit set of a flag-set text (see readFlagSet). Returns std::nullopt for an empty or malformed
// text, an unknown name, a number that does not fit, or a disagreeing echo.
template <typename E>
[[nodiscard]] constexpr std::optional<Bits<E>> parseFlagSet(std::string_view text) {
    const auto reading = readFlagSet<E>(text);
    if (!reading) return std::nullopt;
    return static_cast<Bits<E>>(reading.bits);
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_PARSE_H
