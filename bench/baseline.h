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

std::string toString(gfx::PixelFormat value);
std::string toString(gfx::BufferUsage value);
std::string toString(gfx::Transform value);
std::string toString(gfx::Dataspace value);
std::string toString(gfx::ColorMode value);
std::string toString(gfx::ColorTransform value);
std::string toString(gfx::Hdr value);

template <typename T>
std::string toString(int bits);
template <typename T>
std::string toString(unsigned long long bits);

}  // namespace baseline

#endif  // KORVANE_GRAPHICS_COMMON_BENCH_BASELINE_H
