// text.h used for one type: both texts of Dataspace.
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

std::string use(unsigned value) {
    std::string out;
    appendTo<Dataspace>(out, value);
    appendTo(out, static_cast<Dataspace>(value));
    return out;
}
