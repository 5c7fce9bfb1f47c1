#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstddef>
#include <string>

#include "render.h"

namespace korvane::hardware {

namespace details {
template std::string toHexString<int, int>(int value, bool prefix);
template std::string toHexString<unsigned long long, unsigned long long>(unsigned long long value, bool prefix);
}  // namespace details

namespace graphics::common::V1_0 {

namespace {

// The sinks that make the returned string: one allocation, none when the text fits the string's
// inline buffer. A member's text is copied from the tables; a number is the text of toHexString,
// the one path for hex text.
constexpr auto kNewString = [](const char* text, std::size_t size) { return std::string(text, size); };

constexpr auto kNewHexString = [](auto bits) { return details::toHexString(bits, true); };

}  // namespace

// A type defined here must be in the one list of types, from which its member table comes. The
// argument type is spelled as the exported signature has it (no alias), so that the debug
// information the ABI check reads describes the interface itself.
#define KORVANE_GFX_V1_0_DEFINE_TO_STRING(Enum, Bits)                                         \
    static_assert(isPackageEnum<Enum>, "list " #Enum " in KORVANE_GFX_V1_0_TYPES");           \
    std::string toString(Enum value) {                                                        \
        return detail::withSingleValueText<EnumInfo<Enum>>(value, kNewString, kNewHexString); \
    }                                                                                         \
    template <>                                                                               \
    std::string toString<Enum>(Bits bits) {                                                   \
        return detail::withFlagSetText<EnumInfo<Enum>>(bits, kNewString);                     \
    }

KORVANE_GFX_V1_0_DEFINE_TO_STRING(PixelFormat, int)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(BufferUsage, unsigned long long)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Transform, int)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Dataspace, int)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(ColorMode, int)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(ColorTransform, int)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Hdr, int)

#undef KORVANE_GFX_V1_0_DEFINE_TO_STRING

}  // namespace graphics::common::V1_0
}  // namespace korvane::hardware
