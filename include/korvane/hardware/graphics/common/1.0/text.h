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
//   char buffer[64];
//   const auto [end, error] = toChars<Transform>(buffer, buffer + sizeof buffer, 5);
//   // error == std::errc{}: [buffer, end) is "FLIP_H | ROT_90 (0x5)";
//   // std::errc::value_too_large when it does not fit (then end is the end of the buffer).
//
//   std::cout << flagSet<Transform>(5);         // FLIP_H | ROT_90 (0x5)
//
// The bit-set forms take the same arguments as toString<T>(bits), with the same compile errors for
// the wrong ones. Header-only: nothing here adds a symbol to the shared object.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <charconv>
#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <system_error>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/detail/render.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

namespace korvane::hardware::graphics::common::V1_0 {

namespace detail {

// Sinks for the renderer: where a finished text goes.
struct AppendTo {
    std::string& out;
    void operator()(const char* text, std::size_t size) const { out.append(text, size); }
#if defined(__cpp_lib_string_resize_and_overwrite)
    // A string with spare capacity for any text of the type lends it through C++23's
    // resize_and_overwrite, which does not fill it first: the text is written there in place,
    // without a second copy. (Before C++23 a string has no way to lend it unfilled.)
    bool hasRoom(std::size_t size) const {
        return out.capacity() - out.size() >= size;
    }
    template <typename Write>
    void writeInRoom(std::size_t size, Write&& write) const {
        const std::size_t old = out.size();
        out.resize_and_overwrite(
            old + size, [&](char* data, std::size_t) { return static_cast<std::size_t>(write(data + old) - data); });
    }
#endif
};

struct CopyTo {
    char* first;
    char* last;
    std::to_chars_result operator()(const char* text, std::size_t size) const {
        if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
        std::memcpy(first, text, size);
        return {first + size, std::errc{}};
    }
    // A buffer with room for any text of the type is written in place, without a second copy.
    bool hasRoom(std::size_t size) const { return static_cast<std::size_t>(last - first) >= size; }
    template <typename Write>
    std::to_chars_result writeInRoom(std::size_t, Write&& write) const {
        return {write(first), std::errc{}};
    }
};

}  // namespace detail

// Appends the single-value text of `value` to `out`. (The leading pack takes no arguments: a call
// that names a type, appendTo<T>(out, x), is the flag-set form, whatever x is.)
template <int&... ExplicitArgumentBarrier, typename E, detail::IfPackageEnum<E, int> = 0>
void appendTo(std::string& out, E value) {
    detail::withSingleValueText<EnumInfo<E>>(value, detail::AppendTo{out});
}

// Appends the flag-set text of `bits` to `out` (in C++23, written in place when the string's spare
// capacity holds the longest text of the type).
template <typename E, typename Integer>
void appendTo(std::string& out, Integer bits) {
    if constexpr (detail::acceptsFlagSetArgument<E, Integer>()) {
        detail::withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), detail::AppendTo{out});
    }
}

// Writes the single-value text of `value` into [first, last); returns its end, or
// {last, std::errc::value_too_large} when it does not fit (the buffer is then left as it was).
template <int&... ExplicitArgumentBarrier, typename E, detail::IfPackageEnum<E, int> = 0>
[[nodiscard]] std::to_chars_result toChars(char* first, char* last, E value) {
    return detail::withSingleValueText<EnumInfo<E>>(value, detail::CopyTo{first, last});
}

// Writes the flag-set text of `bits` into [first, last), as toChars does for a single value. A
// buffer with room for the longest text of the type is written in place, and its bytes after the
// text's end may then be overwritten, as scratch.
template <typename E, typename Integer>
[[nodiscard]] std::to_chars_result toChars(char* first, char* last, Integer bits) {
    if constexpr (detail::acceptsFlagSetArgument<E, Integer>()) {
        return detail::withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), detail::CopyTo{first, last});
    } else {
        return {last, std::errc::invalid_argument};
    }
}

namespace detail {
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
}  // namespace detail

// A bit set of E that streams (and, with fmt.h, formats) as its flag-set text.
template <typename E>
struct FlagSet {
    typename detail::FlagSetBits<E>::type bits;
};

// The bit set `bits` of E, for streaming and formatting: `std::cout << flagSet<Transform>(5)`.
template <typename E, typename Integer>
[[nodiscard]] constexpr FlagSet<E> flagSet(Integer bits) {
    if constexpr (detail::acceptsFlagSetArgument<E, Integer>()) {
        return FlagSet<E>{static_cast<Bits<E>>(bits)};
    } else {
        return FlagSet<E>{};
    }
}

// Writes the flag-set text of `flags` to a std::ostream (or a stream derived from one). A template
// over the stream, so that this header needs only <iosfwd>: <ostream> is left to the translation
// units that stream, where it costs a tenth of a second of every build that includes it. (The size
// is cast to the stream's std::streamsize, spelled through the stream: <iosfwd> need not declare it.)
template <typename E, typename Stream, typename = std::enable_if_t<std::is_base_of_v<std::ostream, Stream>>>
Stream& operator<<(Stream& out, const FlagSet<E>& flags) {
    detail::withFlagSetText<EnumInfo<E>>(flags.bits, [&](const char* text, std::size_t size) {
        out.write(text, static_cast<decltype(out.width())>(size));
    });
    return out;
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TEXT_H
