// The package's types as the command sees them: a table by index, found by name in any spelling,
// and the one dispatch from an index to the enumeration itself.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_TYPES_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_TYPES_H

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace gfxcommon {

namespace gfx = korvane::hardware::graphics::common::V1_0;

// The unsigned bit pattern of E, in which the command holds every value (widened to 64 bits).
using gfx::UnsignedBits;

// Calls f(gfx::Tag<E>{}) for the type at `index` of the package's list.
using gfx::withTypeAt;

struct TypeEntry {
    std::string_view name;
    bool is64Bit;
    gfx::ValueKind kind;
    std::size_t memberCount;
};

// Every type, in the package's order.
inline constexpr std::size_t kTypeCount = gfx::Types::size;
const TypeEntry& typeAt(std::size_t index);

// The index of the type called `name`: any case, with or without '-' and '_' (a name that is only
// punctuation names no type).
std::optional<std::size_t> findType(std::string_view name);

// "PixelFormat, BufferUsage, ...", for messages.
std::string typeNames();

// The value of E whose bit pattern is `bits`.
template <typename E>
constexpr E valueOf(unsigned long long bits) {
    return static_cast<E>(static_cast<UnsignedBits<E>>(bits));
}

// The value as a decimal number, signed for the 32-bit types ("-1") and unsigned for BufferUsage.
std::string decimalText(std::size_t type, unsigned long long bits);

// Appends `bits` as the library's hex text ("0x1f", "0").
void appendHex(std::string& out, unsigned long long bits);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_TYPES_H
