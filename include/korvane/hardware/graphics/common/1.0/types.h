// korvane.hardware.graphics.common@1.0: the value types of the graphics hardware interfaces.
//
// Seven scoped enumerations of graphics vocabulary, and two texts for each:
//
//   - `toString(value)`, the single-value text: the name of the first member, in declaration
//     order, whose value equals `value`, or the hex text of `value` when no member has it;
//   - `toString<T>(bits)`, the flag-set text: every member whose bits are all present in `bits`,
//     in declaration order and joined by " | ", then the bits that no listed member covers (in
//     hex, when there are any), then the whole value in hex inside " (" and ")".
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
// Zero-valued members (such as `Dataspace::UNKNOWN`) are listed in every flag-set text of their
// type; multi-bit members (masks, codes) only when all their bits are present. Numbers are always
// lowercase hex with a "0x" prefix (zero is "0"), independent of the global locale. Every function
// is pure and thread-safe; the only failure is std::bad_alloc, passed to the caller unchanged.
//
// The flag-set templates take the plain underlying integer: `int` for the six 32-bit types and
// `unsigned long long` for BufferUsage, and the type is always named explicitly.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H

#include <cstdint>
#include <string>
#include <type_traits>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/detail/member_lists.h>
#include <korvane/hardware/graphics/common/1.0/export.h>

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

// Flag-set text of a bit set of a 32-bit type T: the members of T whose bits are all in `bits`,
// in declaration order and joined by " | ", then the uncovered bits in hex if any, then
// " (" hex(bits) ")". A value that no member covers gives its hex text twice, as in "0x8 (0x8)".
template <typename T>
std::string toString(int bits);

// Flag-set text of a 64-bit bit set; the same rule as above, in 64-bit arithmetic (BufferUsage).
template <typename T>
std::string toString(unsigned long long bits);

// Single-value texts: the name of the first member whose value equals `value`, or the hex text of
// the value for a value that no member has.
KORVANE_GFX_EXPORT std::string toString(PixelFormat value);
KORVANE_GFX_EXPORT std::string toString(BufferUsage value);
KORVANE_GFX_EXPORT std::string toString(Transform value);
KORVANE_GFX_EXPORT std::string toString(Dataspace value);
KORVANE_GFX_EXPORT std::string toString(ColorMode value);
KORVANE_GFX_EXPORT std::string toString(ColorTransform value);
KORVANE_GFX_EXPORT std::string toString(Hdr value);

template <>
KORVANE_GFX_EXPORT std::string toString<PixelFormat>(int bits);
template <>
KORVANE_GFX_EXPORT std::string toString<BufferUsage>(unsigned long long bits);
template <>
KORVANE_GFX_EXPORT std::string toString<Transform>(int bits);
template <>
KORVANE_GFX_EXPORT std::string toString<Dataspace>(int bits);
template <>
KORVANE_GFX_EXPORT std::string toString<ColorMode>(int bits);
template <>
KORVANE_GFX_EXPORT std::string toString<ColorTransform>(int bits);
template <>
KORVANE_GFX_EXPORT std::string toString<Hdr>(int bits);

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_TYPES_H
