// text.h used for all seven types: both texts of each, appended and written into a buffer (the
// 28 forms).
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

template <typename E>
void useType(std::string& out, unsigned value, char*& first, char* last) {
    appendTo<E>(out, static_cast<Bits<E>>(value));
    appendTo(out, static_cast<E>(value));
    first = toChars<E>(first, last, static_cast<Bits<E>>(value)).ptr;
    first = toChars(first, last, static_cast<E>(value)).ptr;
}

std::string use(unsigned value, char* first, char* last) {
    std::string out;
    useType<PixelFormat>(out, value, first, last);
    useType<BufferUsage>(out, value, first, last);
    useType<Transform>(out, value, first, last);
    useType<Dataspace>(out, value, first, last);
    useType<ColorMode>(out, value, first, last);
    useType<ColorTransform>(out, value, first, last);
    useType<Hdr>(out, value, first, last);
    return out;
}
