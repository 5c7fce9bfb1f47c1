// The input chooses a type, a text form and a value; every text must be well formed and read back.
//   byte 0: type (modulo the number of types); byte 1: form (0 single value, 1 flag set, 2 hex); bytes 2..9: the value.

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "text_checks.h"

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using kgc_fuzz::check;

template <typename E>
void renderAndCheck(int form, unsigned long long raw) {
    using U = gfx::UnsignedBits<E>;
    const auto bits = static_cast<gfx::Bits<E>>(static_cast<U>(raw));
    const auto value = static_cast<E>(bits);
    switch (form) {
        case 0: {
            const std::string text = gfx::toString(value);
            kgc_fuzz::checkAscii(text);
            check(!text.empty() && text.find(' ') == std::string::npos, "single-value text with a space", text);
            check(gfx::parseValue<E>(text) == value, "single-value text does not read back", text);
            break;
        }
        case 1: {
            const std::string text = gfx::toString<E>(bits);
            kgc_fuzz::checkFlagSetShape(text);
            check(gfx::parseFlagSet<E>(text) == bits, "flag-set text does not read back", text);
            // Every member whose bits are all present is listed, and nothing else is.
            std::size_t qualifying = 0;
            for (const auto& member : gfx::members<E>()) {
                const auto memberBits = static_cast<U>(member.value);
                if ((static_cast<U>(bits) & memberBits) == memberBits) ++qualifying;
            }
            check(kgc_fuzz::countNames(text) == qualifying, "flag-set text lists the wrong members", text);
            break;
        }
        default: {
            const std::string text = korvane::hardware::details::toHexString(bits, true);
            kgc_fuzz::checkAscii(text);
            check(gfx::parseValue<E>(text) == value, "hex text does not read back", text);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    unsigned long long raw = 0;
    std::memcpy(&raw, data + 2, size - 2 < sizeof raw ? size - 2 : sizeof raw);
    const int form = data[1] % 3;
    gfx::withTypeAt(data[0] % gfx::Types::size,
                    [&](auto tag) { renderAndCheck<typename decltype(tag)::type>(form, raw); });
    return 0;
}
