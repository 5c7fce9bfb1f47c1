// The reference for format.h: std::format formatting a string and a number.
#include <format>
#include <string>
#include <string_view>

std::string use(std::string_view text, unsigned value) {
    return std::format("{} {:#x}", text, value);
}
