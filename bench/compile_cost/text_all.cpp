// text.h used for all seven types: both texts of each, appended and written into a buffer.
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <cstdint>
#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

std::string use(unsigned value, char* first, char* last) {
    std::string out;
    forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        appendTo<E>(out, static_cast<Bits<E>>(value));
        appendTo(out, static_cast<E>(value));
        first = toChars<E>(first, last, static_cast<Bits<E>>(value)).ptr;
        first = toChars(first, last, static_cast<E>(value)).ptr;
    });
    return out;
}
