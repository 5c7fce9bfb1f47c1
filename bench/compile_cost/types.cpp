// The exported functions only: no template of the package is instantiated.
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

std::string use(unsigned value) {
    return toString<Dataspace>(value) + toString(static_cast<PixelFormat>(value));
}
