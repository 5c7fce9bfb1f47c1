// A line of `gfxcommon decode TYPE -` (the type chosen by the first byte): the command never
// crashes, writes nothing for a line it refuses, and what it writes reads back to the same value.

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "command.h"
#include "text_checks.h"

namespace {

using kgc_fuzz::check;
namespace gfx = korvane::hardware::graphics::common::V1_0;

template <typename E>
void checkDecoded(std::size_t type, std::string_view line, unsigned long long bits) {
    using U = std::make_unsigned_t<gfx::Bits<E>>;
    const auto value = static_cast<gfx::Bits<E>>(static_cast<U>(bits));
    std::ostringstream out;
    gfxcommon::writeDecoded(out, {}, gfxcommon::View::Texts, type, line, bits);
    const std::string text = out.str();
    const std::size_t single = text.find("\n  single: ");
    const std::size_t flags = text.find("\n  flags:  ");
    check(single != std::string::npos && flags != std::string::npos && text.back() == '\n', "decoded shape", text);
    const std::string singleText = text.substr(single + 11, flags - single - 11);
    const std::string flagsText = text.substr(flags + 11, text.size() - flags - 12);
    check(gfx::parseValue<E>(singleText) == static_cast<E>(value), "single-value text does not read back", text);
    check(gfx::parseFlagSet<E>(flagsText) == value, "flag-set text does not read back", text);
    check(gfxcommon::readText(type, flagsText).bits == bits, "encode does not read the flag-set text back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t type = data[0] % gfxcommon::typeTable().size();
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    const gfxcommon::Number number = gfxcommon::readNumber(type, line);
    if (!number.bits) {
        check(!number.error.empty(), "a refused line without a reason", line);
        return 0;
    }
    std::size_t index = 0;
    gfx::forEachType([&](auto tag) {
        if (index++ == type) checkDecoded<typename decltype(tag)::type>(type, line, *number.bits);
    });
    return 0;
}
