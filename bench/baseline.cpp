/*
 * Finds names by testing a value against one member after another, in list order, and sends every
 * number through a new string stream. The macros expand the member lists into two functions per
 * type: one returns at the first equal member, the other gathers the members whose bits are set,
 * then adds the leftover bits and the whole value in hex. Both fall back on toHexString for what
 * has no name.
 */
#include "baseline.h"

#include <ios>
#include <sstream>

namespace baseline {

// A negative int comes out as its two's complement bits, so -1 gives "0xffffffff". With showbase,
// zero still prints as plain "0".
template <typename T>
std::string toHexString(T value, bool prefix) {
    std::ostringstream stream;
    if (prefix) stream << std::showbase;
    stream << std::hex << value;
    return stream.str();
}

// The template's body is visible in this file alone, so other files link against these two
// instantiations; a further type needs its own line.
template std::string toHexString<int>(int, bool);
template std::string toHexString<unsigned long long>(unsigned long long, bool);

// One `if` per member, generated from the member lists so the baseline cannot disagree with the
// library about what the members are, only about how the text is put together.
#define BASELINE_SINGLE(name, literal) \
    if (value == Enum::name) return #name;
// A member counts when all its bits are set, so a zero member matches every value and overlapping
// members are each listed. With o = 0x5 and members 0x1 and 0x4, flipped ends at 0x5 and nothing
// is left over.
#define BASELINE_FLAG(name, literal)                                            \
    if ((o & static_cast<Bits>(Enum::name)) == static_cast<Bits>(Enum::name)) { \
        os += (first ? "" : " | ");                                             \
        os += #name;                                                            \
        first = false;                                                          \
        flipped |= static_cast<Bits>(Enum::name);                               \
    }

// BASELINE_FLAG relies on the local names o, os, first and flipped, so rename them in both macros.
// If 0x9 has only 0x1 named, the text is "NAME | 0x8 (0x9)".
#define BASELINE_RENDERERS(Type, LIST, KIND)                          \
    template <>                                                       \
    std::string singleValueText<gfx::Type>(gfx::Type value) {         \
        using Enum = gfx::Type;                                       \
        using Bits = gfx::Bits<Enum>;                                 \
        LIST(BASELINE_SINGLE)                                         \
        return toHexString(static_cast<Bits>(value), true);           \
    }                                                                 \
    template <>                                                       \
    std::string flagSetText<gfx::Type>(gfx::Bits<gfx::Type> o) {      \
        using Enum = gfx::Type;                                       \
        using Bits = gfx::Bits<Enum>;                                 \
        std::string os;                                               \
        Bits flipped = 0;                                             \
        bool first = true;                                            \
        LIST(BASELINE_FLAG)                                           \
        if (o != flipped) {                                           \
            os += (first ? "" : " | ");                               \
            os += toHexString(static_cast<Bits>(o & ~flipped), true); \
        }                                                             \
        os += " (";                                                   \
        os += toHexString(o, true);                                   \
        os += ")";                                                    \
        return os;                                                    \
    }

KORVANE_GFX_V1_0_TYPES(BASELINE_RENDERERS)

}  // namespace baseline
