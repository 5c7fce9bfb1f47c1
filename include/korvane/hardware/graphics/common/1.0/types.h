// korvane.hardware.graphics.common@1.0: the value types of the graphics hardware interfaces.
//
// Scoped enumerations of graphics vocabulary (pixel formats, buffer usage bits, transforms,
// dataspaces, colour modes, colour transforms, HDR formats), and two texts for each: the name of a
// single value, `toString(value)`, and the flag-set text of a bit set, `toString<T>(bits)`. The rules
// of both are stated once, at their declarations below.
//
// Example:
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   toString(Transform::ROT_180);        // "ROT_180"
//   toString(static_cast<Transform>(5)); // "0x5"
//   toString<Transform>(5);              // "FLIP_H | ROT_90 (0x5)"
//   toString<Transform>(8);              // "0x8 (0x8)"
//   toString<Hdr>(0);                    // " (0)"
//   toString<BufferUsage>(0x300ULL);
//       // "CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300)"
//
// Numbers are always lowercase hex with a "0x" prefix (zero is "0"), independent of the global
// locale. Every function is pure and thread-safe; the only failure is std::bad_alloc, passed to the
// caller unchanged.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H

#include <cstddef>
#include <string>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/detail/member_lists.h>

namespace korvane::hardware::graphics::common::V1_0 {

// The exported signatures spell the parameter types `int` and `unsigned long long`; these are the
// signed 32-bit and unsigned 64-bit types on every supported target.
static_assert(sizeof(int) == 4 && sizeof(unsigned long long) == 8);

#define KORVANE_GFX_V1_0_ENUMERATOR(name, value) name = value,

// Pixel format of a graphics buffer. Codes, not flags; Y8, Y16 and YV12 are four-character codes.
enum class PixelFormat : int { KORVANE_GFX_V1_0_PIXEL_FORMAT_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// How a buffer is used: CPU read and write frequency fields (bits 0-3 and 4-7), producer and
// consumer bits, and vendor bits 28-31 and 48-63.
enum class BufferUsage : unsigned long long { KORVANE_GFX_V1_0_BUFFER_USAGE_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// Flip and rotation bits; ROT_180 and ROT_270 are combinations of them.
enum class Transform : int { KORVANE_GFX_V1_0_TRANSFORM_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// How the numbers in a buffer are interpreted: standard (bits 16-21), transfer (22-26) and range
// (27-29) fields, their masks and bit positions, named combinations, and small legacy values.
enum class Dataspace : int { KORVANE_GFX_V1_0_DATASPACE_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// Colour mode of a display. Consecutive codes.
enum class ColorMode : int { KORVANE_GFX_V1_0_COLOR_MODE_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// Kind of colour transform. Consecutive codes.
enum class ColorTransform : int { KORVANE_GFX_V1_0_COLOR_TRANSFORM_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

// High-dynamic-range format.
enum class Hdr : int { KORVANE_GFX_V1_0_HDR_MEMBERS(KORVANE_GFX_V1_0_ENUMERATOR) };

#undef KORVANE_GFX_V1_0_ENUMERATOR

// The argument type of T's flag-set text: T's underlying integer (`int`, or `unsigned long long` for
// BufferUsage).
template <typename T>
using Bits = std::underlying_type_t<T>;

// The bit pattern of a value of T (`unsigned`, or `unsigned long long` for BufferUsage), in which
// all arithmetic on T's bits is done.
template <typename T>
using UnsignedBits = std::make_unsigned_t<Bits<T>>;

// A list of types; `Types` is the package's enumerations, in the order of the package's listing.
template <typename... T>
struct TypeList {
    static constexpr std::size_t size = sizeof...(T);
};

namespace internal {

template <typename List>
struct DropFirst;
template <typename First, typename... Rest>
struct DropFirst<TypeList<First, Rest...>> {
    using type = TypeList<Rest...>;
};

template <typename T, typename List>
struct Contains;
template <typename T, typename... E>
struct Contains<T, TypeList<E...>> : std::disjunction<std::is_same<T, E>...> {};

}  // namespace internal

#define KORVANE_GFX_V1_0_LISTED_TYPE(Enum, LIST, KIND) , Enum
using Types = internal::DropFirst<TypeList<void KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_LISTED_TYPE)>>::type;
#undef KORVANE_GFX_V1_0_LISTED_TYPE

// True for the package's enumerations, and for no other type.
template <typename T>
inline constexpr bool isPackageEnum = internal::Contains<T, Types>::value;

namespace internal {

// R, for the package's enumerations only: the constraint of every generic function over them.
template <typename E, typename R = Bits<E>>
using IfPackageEnum = std::enable_if_t<isPackageEnum<E>, R>;

// The one check of a flag-set call's arguments, for every form (toString<T>(bits), appendTo<T>,
// toChars<T>, flagSet<T>, the fmt and std::format formatters): a wrong call is a compile error that
// says what to pass. A bit set of T is held in an integer of T's width, signed or unsigned, or in a
// narrower unsigned one (zero-extended); a wider integer would be truncated and a narrower signed
// one sign-extended, so both are refused.
template <typename T, typename Integer>
constexpr bool acceptsFlagSetArgument() {
    static_assert(isPackageEnum<T>,
                  "a flag-set text of T (toString<T>(bits), appendTo<T>, toChars<T>, flagSet<T>): T must be one of "
                  "the package's enumerations, as in toString<Dataspace>(bits)");
    if constexpr (isPackageEnum<T>) {
        static_assert(!std::is_enum_v<Integer>,
                      "a flag-set text takes a bit set, an integer: for the name of one value leave out <T> "
                      "(toString(value), appendTo(out, value), toChars(first, last, value)), or combine members "
                      "with the operators of operators.h");
        if constexpr (!std::is_enum_v<Integer>) {
            constexpr bool integer = std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>;
            static_assert(integer, "a flag-set text takes a bit set: an integer of the type's width");
            constexpr bool fits = integer && (sizeof(Integer) == sizeof(Bits<T>) ||
                                              (sizeof(Integer) < sizeof(Bits<T>) && std::is_unsigned_v<Integer>));
            static_assert(fits || !integer || sizeof(Bits<T>) != sizeof(unsigned long long),
                          "the flag-set text of BufferUsage takes a 64-bit bit set: pass an unsigned long long "
                          "(0x4ULL, std::uint64_t, or members combined with | from operators.h), not an int or "
                          "another signed 32-bit integer");
            static_assert(fits || !integer || sizeof(Bits<T>) != sizeof(int),
                          "the flag-set text of a 32-bit type takes an int or another 32-bit integer: a 64-bit "
                          "value would be truncated and a narrower signed one sign-extended; convert it explicitly");
            return fits;
        }
    }
    return false;
}

}  // namespace internal

// Flag-set text of a bit set of T: every member of T whose bits are all present in `bits`, in
// declaration order and joined by " | "; then the bits that no listed member covers, in hex, if there
// are any; then " (", the whole value in hex, ")". Zero-valued members are therefore listed in every
// text of their type, and a multi-bit member (a mask, a field code) only when all its bits are set;
// a value that no member covers gives its hex text twice, as in "0x8 (0x8)".
//
// These two templates are the exported interface: `int` for the 32-bit types, `unsigned long long`
// for BufferUsage. Their primary definitions only turn a call for another type into a compile error.
template <typename T>
[[nodiscard]] std::string toString(int bits) {
    static_cast<void>(bits);
    if constexpr (isPackageEnum<T>) {
        static_assert(sizeof(Bits<T>) != sizeof(int),
                      "toString<T>(int) is declared for every 32-bit type in types.h: declare it for this one too");
    }
    static_cast<void>(internal::acceptsFlagSetArgument<T, int>());
    return {};
}

template <typename T>
[[nodiscard]] std::string toString(unsigned long long bits) {
    static_cast<void>(bits);
    if constexpr (isPackageEnum<T>) {
        static_assert(sizeof(Bits<T>) != sizeof(unsigned long long),
                      "toString<T>(unsigned long long) is declared for every 64-bit type in types.h: declare it "
                      "for this one too");
    }
    static_cast<void>(internal::acceptsFlagSetArgument<T, unsigned long long>());
    return {};
}

// The flag-set text of a bit set held in any other integer type that fits T's: `std::uint32_t`, `5u`
// or `long` on a 32-bit target for the 32-bit types; `std::uint64_t` or `long long` for BufferUsage.
// (`int` and `unsigned long long` themselves go to the two templates above.)
template <typename T, typename Integer,
          std::enable_if_t<((std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) ||
                            std::is_enum_v<Integer>)&&!std::is_same_v<Integer, int> &&
                               !std::is_same_v<Integer, unsigned long long>,
                           int> = 0>
[[nodiscard]] std::string toString(Integer bits) {
    if constexpr (internal::acceptsFlagSetArgument<T, Integer>()) {
        return toString<T>(static_cast<Bits<T>>(bits));
    } else {
        return {};
    }
}

// Single-value texts: the name of the first member, in declaration order, whose value equals `value`
// (so of two aliases the first wins), or the hex text of the value for a value that no member has.
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(PixelFormat value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(BufferUsage value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(Transform value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(Dataspace value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(ColorMode value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(ColorTransform value);
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString(Hdr value);

template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<PixelFormat>(int bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<BufferUsage>(unsigned long long bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<Transform>(int bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<Dataspace>(int bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<ColorMode>(int bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<ColorTransform>(int bits);
template <>
[[nodiscard]] KORVANE_GFX_EXPORT std::string toString<Hdr>(int bits);

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H
