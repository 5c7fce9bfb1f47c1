// A line of `gfxcommon decode TYPE -` (the type chosen by the first byte): the command never
// crashes, refuses a line only with a reason, and what it writes reads back to the same value, as
// text and as one JSON line.

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "command.h"
#include "text_checks.h"
#include "types.h"
#include "values.h"

namespace {

using kgc_fuzz::check;
namespace gfx = korvane::hardware::graphics::common::V1_0;

// Takes bits that readNumber has already accepted for this type, renders them in both formats, and
// parses the text form back through the library and through readText. E must be the enum that
// index `type` stands for, since both are used side by side.
template <typename E>
void checkDecoded(std::size_t type, std::string_view line, unsigned long long bits) {
    const E value = gfxcommon::valueOf<E>(bits);
    std::string text;
    const std::string_view input = gfx::stripBlanks(line);
    gfxcommon::appendDecoded(text, gfxcommon::Format::Text, gfxcommon::View::Texts, type, input, bits);
    // The search starts past the echo, so label-like text inside the input cannot match.
    const std::size_t single = text.find("\n  single: ", input.size());
    const std::size_t flags = text.find("\n  flags:  ", input.size());
    check(text.compare(0, input.size(), input) == 0, "the input is not echoed first", text);
    check(single == input.size() && flags != std::string::npos && text.back() == '\n', "decoded shape", text);
    // Each label is 11 characters, newline included. The flags length subtracts 12: the label plus
    // the final newline.
    const std::string singleText = text.substr(single + 11, flags - single - 11);
    const std::string flagsText = text.substr(flags + 11, text.size() - flags - 12);
    // The parsers return optionals, and an empty one never equals a value, so a failed parse fails
    // these checks too.
    check(gfx::parseValue<E>(singleText) == value, "single-value text does not read back", text);
    check(gfx::parseFlagSet<E>(flagsText) == static_cast<gfx::Bits<E>>(value), "flag-set text does not read back",
          text);
    check(gfxcommon::readText(type, flagsText).bits == bits, "encode does not read the flag-set text back", text);

    for (const auto view : {gfxcommon::View::Texts, gfxcommon::View::Fields}) {
        std::string json;
        // JSON gets the line with its blanks still on, unlike the text form above.
        gfxcommon::appendDecoded(json, gfxcommon::Format::Json, view, type, line, bits);
        check(json.front() == '{' && json.back() == '}', "a JSON line is not one object", json);
        kgc_fuzz::checkAscii(json);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One byte is enough: it picks the type and leaves an empty line to read.
    if (size < 1) return 0;
    const std::size_t type = data[0] % gfxcommon::kTypeCount;
    const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    const gfxcommon::Reading number = gfxcommon::readNumber(type, line);
    if (!number.bits) {
        check(!number.error.empty(), "a refused line without a reason", line);
        kgc_fuzz::checkAscii(number.error);
        return 0;
    }
    // Turns the run-time index into the compile-time type checkDecoded needs; bits is known to be
    // set here.
    gfxcommon::withTypeAt(type,
                          [&](auto tag) { checkDecoded<typename decltype(tag)::type>(type, line, *number.bits); });
    return 0;
}
