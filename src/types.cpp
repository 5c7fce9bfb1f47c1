#include <korvane/hardware/graphics/common/1.0/types.h>

#include "renderer.h"

namespace korvane::hardware {

namespace details {
template std::string toHexString<int, int>(int value, bool prefix);
template std::string toHexString<unsigned long long, unsigned long long>(unsigned long long value, bool prefix);
}  // namespace details

namespace graphics::common::V1_0 {

// A type defined here must be in the one list of types, from which its member table comes.
#define KORVANE_GFX_V1_0_DEFINE_TO_STRING(Enum)                                     \
    static_assert(isPackageEnum<Enum>, "list " #Enum " in KORVANE_GFX_V1_0_TYPES"); \
    std::string toString(Enum value) {                                              \
        return detail::singleValueText<EnumInfo<Enum>>(value);                      \
    }                                                                               \
    template <>                                                                     \
    std::string toString<Enum>(Bits<Enum> bits) {                                   \
        return detail::flagSetText<EnumInfo<Enum>>(bits);                           \
    }

KORVANE_GFX_V1_0_DEFINE_TO_STRING(PixelFormat)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(BufferUsage)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Transform)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Dataspace)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(ColorMode)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(ColorTransform)
KORVANE_GFX_V1_0_DEFINE_TO_STRING(Hdr)

#undef KORVANE_GFX_V1_0_DEFINE_TO_STRING

}  // namespace graphics::common::V1_0
}  // namespace korvane::hardware
