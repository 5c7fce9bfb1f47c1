#include "alternatives.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace alternatives {

std::string fmtHexText(int value) {
    // fmt writes zero as "0x0"; the library's texts write it as "0".
    if (value == 0) return "0";
    return fmt::format(FMT_COMPILE("{:#x}"), static_cast<unsigned>(value));
}

}  // namespace alternatives
