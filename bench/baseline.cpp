#include "baseline.h"

#include <ios>
#include <sstream>

namespace baseline {

template <typename T>
std::string toHexString(T value, bool prefix) {
    std::ostringstream stream;
    if (prefix) stream << std::showbase;
    stream << std::hex << value;
    return stream.str();
}

template std::string toHexString<int>(int, bool);
template std::string toHexString<unsigned long long>(unsigned long long, bool);

// One `if` per member, generated from the member lists so the baseline cannot disagree with the
// library about what the members are, only about how the text is put together.
#define BASELINE_SINGLE(name, literal) \
    if (value == Enum::name) return #name;
#define BASELINE_FLAG(name, literal)                                            \
    if ((o & static_cast<Bits>(Enum::name)) == static_cast<Bits>(Enum::name)) { \
        os += (first ? "" : " | ");                                             \
        os += #name;                                                            \
        first = false;                                                          \
        flipped |= static_cast<Bits>(Enum::name);                               \
    }

#define BASELINE_RENDERERS(Type, LIST)                                     \
    std::string toString(gfx::Type value) {                                \
        using Enum = gfx::Type;                                            \
        using Bits = std::underlying_type_t<Enum>;                         \
        LIST(BASELINE_SINGLE)                                              \
        return toHexString(static_cast<Bits>(value), true);                \
    }                                                                      \
    template <>                                                            \
    std::string toString<gfx::Type>(std::underlying_type_t<gfx::Type> o) { \
        using Enum = gfx::Type;                                            \
        using Bits = std::underlying_type_t<Enum>;                         \
        std::string os;                                                    \
        Bits flipped = 0;                                                  \
        bool first = true;                                                 \
        LIST(BASELINE_FLAG)                                                \
        if (o != flipped) {                                                \
            os += (first ? "" : " | ");                                    \
            os += toHexString(static_cast<Bits>(o & ~flipped), true);      \
        }                                                                  \
        os += " (";                                                        \
        os += toHexString(o, true);                                        \
        os += ")";                                                         \
        return os;                                                         \
    }

BASELINE_RENDERERS(PixelFormat, KORVANE_GFX_V1_0_PIXEL_FORMAT_MEMBERS)
BASELINE_RENDERERS(BufferUsage, KORVANE_GFX_V1_0_BUFFER_USAGE_MEMBERS)
BASELINE_RENDERERS(Transform, KORVANE_GFX_V1_0_TRANSFORM_MEMBERS)
BASELINE_RENDERERS(Dataspace, KORVANE_GFX_V1_0_DATASPACE_MEMBERS)
BASELINE_RENDERERS(ColorMode, KORVANE_GFX_V1_0_COLOR_MODE_MEMBERS)
BASELINE_RENDERERS(ColorTransform, KORVANE_GFX_V1_0_COLOR_TRANSFORM_MEMBERS)
BASELINE_RENDERERS(Hdr, KORVANE_GFX_V1_0_HDR_MEMBERS)

}  // namespace baseline
