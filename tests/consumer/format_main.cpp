// Formats with std::format through the installed format.h, as a C++20 user's program would.
#include <korvane/hardware/graphics/common/1.0/format.h>

#include <format>
#include <iostream>
#include <string>

int main() {
    using namespace korvane::hardware::graphics::common::V1_0;
    const std::string formatted = std::format("{} {} [{:>5}]", Dataspace::V0_SRGB, flagSet<Transform>(5), Hdr::HLG);
    std::cout << formatted << "\n";
    return formatted == "V0_SRGB FLIP_H | ROT_90 (0x5) [  HLG]" ? 0 : 1;
}
