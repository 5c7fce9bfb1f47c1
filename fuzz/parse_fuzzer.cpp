// Arbitrary text as a flag-set text and as a single-value text of a type chosen by the first byte:
// parsing never misbehaves, and whatever parses renders to a text that parses to the same value.

#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text_checks.h"

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using kgc_fuzz::check;

template <typename E>
void parseAndCheck(std::string_view input) {
    if (const auto bits = gfx::parseFlagSet<E>(input)) {
        const std::string text = gfx::toString<E>(*bits);
        kgc_fuzz::checkFlagSetShape(text);
        check(gfx::parseFlagSet<E>(text) == bits, "re-rendered flag-set text does not read back", input);
    }
    if (const auto value = gfx::parseValue<E>(input)) {
        const std::string text = gfx::toString(*value);
        check(gfx::parseValue<E>(text) == value, "re-rendered single-value text does not read back", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    gfx::withTypeAt(data[0] % gfx::Types::size, [&](auto tag) { parseAndCheck<typename decltype(tag)::type>(input); });
    return 0;
}
