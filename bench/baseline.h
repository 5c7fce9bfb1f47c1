// A renderer written the straightforward way, for comparison only: a string stream for every hex
// text, an append for every piece, and one comparison per member in each function. It produces the
// same texts as the library (the benchmark checks that before it measures) and is not part of it.

#ifndef KORVANE_GRAPHICS_COMMON_BENCH_BASELINE_H
#define KORVANE_GRAPHICS_COMMON_BENCH_BASELINE_H

#include <string>

#include <korvane/hardware/graphics/common/1.0/types.h>

namespace baseline {

namespace gfx = korvane::hardware::graphics::common::V1_0;

template <typename T>
std::string toHexString(T value, bool prefix);

template <typename E>
std::string singleValueText(E value);
template <typename E>
std::string flagSetText(gfx::Bits<E> bits);

#define BASELINE_DECLARE(Enum, LIST, KIND)                   \
    template <>                                              \
    std::string singleValueText<gfx::Enum>(gfx::Enum value); \
    template <>                                              \
    std::string flagSetText<gfx::Enum>(gfx::Bits<gfx::Enum> bits);
KORVANE_GFX_V1_0_TYPES(BASELINE_DECLARE)
#undef BASELINE_DECLARE

}  // namespace baseline

#endif  // KORVANE_GRAPHICS_COMMON_BENCH_BASELINE_H
