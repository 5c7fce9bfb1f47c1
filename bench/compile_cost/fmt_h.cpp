// fmt.h: one value and one flagSet, beside fmt_alone.cpp's string and number.
#include <korvane/hardware/graphics/common/1.0/fmt.h>

#include <string>
#include <string_view>

using namespace korvane::hardware::graphics::common::V1_0;

std::string use(std::string_view text, unsigned value) {
    return fmt::format("{} {:#x} {} {}", text, value, static_cast<Dataspace>(value), flagSet<Dataspace>(value));
}
