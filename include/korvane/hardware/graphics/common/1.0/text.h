// The two texts without a temporary string: appended to a string, written into a caller's buffer,
// or streamed from a small value. The characters are exactly those of toString (types.h), made by
// the same renderer; only where they go differs. None of these allocates (but for the growth of
// the string appended to).
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   std::string dump = "dataspace=";
//   appendTo(dump, Dataspace::V0_SRGB);         // "dataspace=V0_SRGB"
//   appendTo<Transform>(dump, 5);               // ... then "FLIP_H | ROT_90 (0x5)"
//
//   char buffer[kLongestTextSize<Transform>];   // room for any text of Transform
//   const auto [end, error] = toChars<Transform>(buffer, buffer + sizeof buffer, 5);
//   // error == std::errc{}: [buffer, end) is "FLIP_H | ROT_90 (0x5)";
//   // std::errc::value_too_large when it does not fit (then end is the end of the buffer).
//
//   std::cout << flagSet<Transform>(5);         // FLIP_H | ROT_90 (0x5)
//
// The bit-set forms take the same arguments as toString<T>(bits), with the same compile errors for
// the wrong ones. The texts are made by code compiled once, in the library's companion archive
// (which korvane::graphics-common, pkg-config and -lkorvane-graphics-common link for you): this
// header only declares it, and none of it is exported from a consumer's shared object.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <charconv>  // std::to_chars_result, and std::errc with it
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

namespace korvane::hardware::graphics::common::V1_0 {

namespace internal {

// What joins the pieces of a flag-set text.
inline constexpr char kSeparator[] = " | ";
inline constexpr std::size_t kSeparatorSize = sizeof(kSeparator) - 1;

// The longest text of either form for a member table whose pieces (each member's name after its
// separator) take `piecesSize` characters: every member, the bits that none of them covers
// (after a separator of its own), and the echo, " (" and ")" around the whole value.
constexpr std::size_t longestTextSize(std::size_t piecesSize, std::size_t maxHexLength) {
    return piecesSize + maxHexLength + 2 + maxHexLength + 1;
}

// The pieces of each of the package's types, counted from the member lists themselves: this header
// stays clear of the member tables (members.h), which the renderer reads.
template <typename E>
inline constexpr std::size_t kPiecesSize = 0;
#define KORVANE_GFX_V1_0_PIECE_SIZE(name, value) +(kSeparatorSize + sizeof(#name) - 1)
#define KORVANE_GFX_V1_0_PIECES_SIZE(Enum, LIST, KIND) \
    template <>                                        \
    inline constexpr std::size_t kPiecesSize<Enum> = 0 LIST(KORVANE_GFX_V1_0_PIECE_SIZE);
KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_PIECES_SIZE)
#undef KORVANE_GFX_V1_0_PIECES_SIZE
#undef KORVANE_GFX_V1_0_PIECE_SIZE

template <typename E>
constexpr std::size_t longestTextOf() {
    static_assert(isPackageEnum<E>, "kLongestTextSize<E>: E must be one of the package's enumerations");
    if constexpr (isPackageEnum<E>) {
        return longestTextSize(kPiecesSize<E>, hardware::internal::kMaxHexLength<UnsignedBits<E>>);
    } else {
        return 0;
    }
}

// The bytes past a text's end that the renderer may overwrite when it writes in place: it copies
// in whole blocks of up to this size.
inline constexpr std::size_t kScratchSize = 64;

}  // namespace internal

// The size of the longest text of either form of E: a buffer of this many characters holds any
// text of E, so that toChars into it never fails.
template <typename E>
inline constexpr std::size_t kLongestTextSize = internal::longestTextOf<E>();

namespace internal {

// Room in which any text of E is written in place.
template <typename E>
inline constexpr std::size_t kRoomSize = kLongestTextSize<E> + kScratchSize;

// The compiled forms, defined in the companion archive for each of the package's types: the text
// appended to `out`; written into [first, last); written to a stream; or, for the formatters, a
// view of the tables or of `room` (kMaxHexLength bytes for a single value, kRoomSize<E> for a set).
template <typename E>
void appendSingleValueText(std::string& out, E value);
template <typename E>
void appendFlagSetText(std::string& out, UnsignedBits<E> bits);
template <typename E>
std::to_chars_result singleValueTextToChars(char* first, char* last, E value);
template <typename E>
std::to_chars_result flagSetTextToChars(char* first, char* last, UnsignedBits<E> bits);
template <typename E>
void writeFlagSetText(std::ostream& out, UnsignedBits<E> bits);
template <typename E>
std::string_view singleValueText(E value, char* room);
template <typename E>
std::string_view flagSetText(UnsignedBits<E> bits, char* room);

// Whether the format options, from `begin` (just past the ':', or at the closing brace) to its closing
// brace, asks for an integer presentation (d, x, X, b, B, o): the formatters then format the bits
// as their integer type, and the text otherwise. Nested replacement fields ("{:{}}") are skipped.
template <typename Iterator>
constexpr bool asksForInteger(Iterator begin, Iterator end) {
    int depth = 0;
    char last = '\0';
    for (Iterator at = begin; at != end; ++at) {
        const char c = *at;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 0) break;
            --depth;
        } else if (depth == 0) {
            last = c;
            continue;
        }
        last = '\0';
    }
    return last == 'd' || last == 'x' || last == 'X' || last == 'b' || last == 'B' || last == 'o';
}

// Defined in the companion archive alone, and referred to by every unit that includes this header:
// a link that lacks the archive (one that names the shared object by its file name) stops at an
// undefined reference that says what to add, before the text forms' own.
// (The shared object itself, which never needs the archive, is built without the reference.)
extern const char link_libkorvane_graphics_common_text_a_too;
#if !defined(KORVANE_GFX_V1_0_NO_ARCHIVE_REFERENCE)
[[gnu::used, gnu::visibility("hidden")]] inline const char* const kTheCompanionArchive =
    &link_libkorvane_graphics_common_text_a_too;
#endif

}  // namespace internal

// Appends the single-value text of `value` to `out`. (The leading pack takes no arguments: a call
// that names a type, appendTo<T>(out, x), is the flag-set form, whatever x is.)
template <int&... ExplicitArgumentBarrier, typename E, internal::IfPackageEnum<E, int> = 0>
void appendTo(std::string& out, E value) {
    internal::appendSingleValueText(out, value);
}

// Appends the flag-set text of `bits` to `out`.
template <typename E, typename Integer>
void appendTo(std::string& out, Integer bits) {
    if constexpr (internal::acceptsFlagSetArgument<E, Integer>()) {
        internal::appendFlagSetText<E>(out, static_cast<UnsignedBits<E>>(static_cast<Bits<E>>(bits)));
    }
}

// Writes the single-value text of `value` into [first, last); returns its end, or
// {last, std::errc::value_too_large} when it does not fit (the buffer is then left as it was). A
// buffer with room for the longest text of the type and 64 bytes more is written in whole blocks,
// and its bytes after the text's end may then be overwritten, as scratch.
template <int&... ExplicitArgumentBarrier, typename E, internal::IfPackageEnum<E, int> = 0>
[[nodiscard]] std::to_chars_result toChars(char* first, char* last, E value) {
    return internal::singleValueTextToChars(first, last, value);
}

// Writes the flag-set text of `bits` into [first, last), as toChars does for a single value. A
// buffer with room for the longest text of the type and 64 bytes more is written in place, and its
// bytes after the text's end may then be overwritten, as scratch.
template <typename E, typename Integer>
[[nodiscard]] std::to_chars_result toChars(char* first, char* last, Integer bits) {
    if constexpr (internal::acceptsFlagSetArgument<E, Integer>()) {
        return internal::flagSetTextToChars<E>(first, last, static_cast<UnsignedBits<E>>(static_cast<Bits<E>>(bits)));
    } else {
        return {last, std::errc::invalid_argument};
    }
}

namespace internal {
// Bits<E>, and int for a type that is no enumeration, so that flagSet<int> fails at its one
// static_assert instead of a screen of errors.
template <typename E, bool = std::is_enum_v<E>>
struct FlagSetBits {
    using type = int;
};
template <typename E>
struct FlagSetBits<E, true> {
    using type = Bits<E>;
};
}  // namespace internal

// A bit set of E that streams (and, with fmt.h or format.h, formats) as its flag-set text.
template <typename E>
struct FlagSet {
    typename internal::FlagSetBits<E>::type bits;
};

// The bit set `bits` of E, for streaming and formatting: `std::cout << flagSet<Transform>(5)`.
template <typename E, typename Integer>
[[nodiscard]] constexpr FlagSet<E> flagSet(Integer bits) {
    if constexpr (internal::acceptsFlagSetArgument<E, Integer>()) {
        return FlagSet<E>{static_cast<Bits<E>>(bits)};
    } else {
        return FlagSet<E>{};
    }
}

// Writes the flag-set text of `flags` to a std::ostream (or a stream derived from one). A template
// over the stream, so that this header needs only <iosfwd>, not <ostream>.
template <typename E, typename Stream, typename = std::enable_if_t<std::is_base_of_v<std::ostream, Stream>>>
Stream& operator<<(Stream& out, const FlagSet<E>& flags) {
    internal::writeFlagSetText<E>(out, static_cast<UnsignedBits<E>>(flags.bits));
    return out;
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H
