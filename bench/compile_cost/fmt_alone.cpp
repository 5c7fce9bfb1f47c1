// The reference for fmt.h: fmt formatting a string and a number.
#include <fmt/format.h>

#include <string>
#include <string_view>

std::string use(std::string_view text, unsigned value) {
    return fmt::format("{} {:#x}", text, value);
}
