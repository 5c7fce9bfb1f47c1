// fmt.h: the flag sets of two types, each with a width, as a log line lays them out.
#include <korvane/hardware/graphics/common/1.0/fmt.h>

#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

std::string use(unsigned dataspace, unsigned long long usage) {
    return fmt::format("dataspace={:<48} usage={:>40}", flagSet<Dataspace>(dataspace), flagSet<BufferUsage>(usage));
}
