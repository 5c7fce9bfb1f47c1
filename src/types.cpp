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

// The string of a member's name: a name that fits the string's inline buffer is copied with a copy
// of constant size for its length, as a string made from a literal is (no library call).
constexpr auto kNewNameString = [](const char* text, std::size_t size) {
    return hardware::internal::shortString<15>(text, size);
};

constexpr auto kNewHexString = [](auto bits) { return details::toHexString(bits, true); };

// The single-value text: the name of the first member with the value, from the tables, else the
// hex text.
template <typename E>
std::string singleValueString(E value) {
    return internal::withSingleValueText<EnumInfo<E>>(value, kNewNameString, kNewHexString);
}

// The same, kept out of line so that the switch below needs no stack frame of its own (a tail call
// reaches it).
template <typename E>
[[gnu::noinline]] std::string tableSingleValueString(E value) {
    return internal::withSingleValueText<EnumInfo<E>>(value, kNewNameString, kNewHexString);
}

// A code type's members have values of their own (no aliases), so the values that the tables do not
// index directly (PixelFormat's four-character codes) take a switch, each case a string of constant
// size, as a generated switch would: one comparison tree, no probe. A type whose members the tables
// all index directly needs none.
#define KORVANE_GFX_V1_0_NAME_CASE(name, value) \
    case static_cast<U>(E::name):               \
        return std::string(#name, sizeof(#name) - 1);
#define KORVANE_GFX_V1_0_SINGLE_VALUE_Codes(Enum, LIST)                                                        \
    template <>                                                                                                \
    std::string singleValueString<Enum>(Enum value) {                                                          \
        using E = Enum;                                                                                        \
        using U = UnsignedBits<E>;                                                                             \
        if constexpr (internal::kTable<EnumInfo<E>>.largest < internal::CompiledTable<EnumInfo<E>>::kDirect) { \
            return internal::withSingleValueText<EnumInfo<E>>(value, kNewNameString, kNewHexString);           \
        }                                                                                                      \
        const auto bits = static_cast<U>(value);                                                               \
        if (bits < internal::CompiledTable<EnumInfo<E>>::kDirect) return tableSingleValueString(value);        \
        switch (bits) {                                                                                        \
            LIST(KORVANE_GFX_V1_0_NAME_CASE)                                                                   \
            default:                                                                                           \
                return details::toHexString(bits, true);                                                       \
        }                                                                                                      \
    }
#define KORVANE_GFX_V1_0_SINGLE_VALUE_BitSet(Enum, LIST)
#define KORVANE_GFX_V1_0_SINGLE_VALUE(Enum, LIST, KIND) KORVANE_GFX_V1_0_SINGLE_VALUE_##KIND(Enum, LIST)
KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_SINGLE_VALUE)
#undef KORVANE_GFX_V1_0_SINGLE_VALUE
#undef KORVANE_GFX_V1_0_SINGLE_VALUE_BitSet
#undef KORVANE_GFX_V1_0_SINGLE_VALUE_Codes
#undef KORVANE_GFX_V1_0_NAME_CASE

}  // namespace

// A type defined here must be in the one list of types, from which its member table comes. The
// argument type is spelled as the exported signature has it (no alias), so that the debug
// information the ABI check reads describes the interface itself.
#define KORVANE_GFX_V1_0_DEFINE_TO_STRING(Enum, Bits)                               \
    static_assert(isPackageEnum<Enum>, "list " #Enum " in KORVANE_GFX_V1_0_TYPES"); \
    std::string toString(Enum value) {                                              \
        return singleValueString(value);                                            \
    }                                                                               \
    template <>                                                                     \
    std::string toString<Enum>(Bits bits) {                                         \
        return internal::withFlagSetText<EnumInfo<Enum>>(bits, kNewString);         \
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
