// Links against the installed library and prints one rendering of each kind.
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/operators.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <iostream>
#include <string>
#include <system_error>

#if KGC_CONSUMER_WITH_FMT
#include <korvane/hardware/graphics/common/1.0/fmt.h>
#endif

// The exit status is the verdict: 0 when each text equals its expected form, 1 otherwise. Texts
// are printed before that, so a mismatch can be read in the output.
int main() {
    using namespace korvane::hardware::graphics::common::V1_0;
    // The cast is needed because the bit-set form takes an int and rejects a member at compile
    // time.
    const std::string flags = toString<Dataspace>(static_cast<int>(Dataspace::V0_SRGB));
    const std::string usage = toString<BufferUsage>(BufferUsage::GPU_TEXTURE | BufferUsage::GPU_RENDER_TARGET);
    std::cout << Dataspace::V0_SRGB << "\n" << flags << "\n" << usage << "\n";
    // The usage value holds just two flags, 0x300, yet its text also names CPU_READ_NEVER and
    // CPU_WRITE_NEVER. Parsing the whole flags text, hex suffix included, must give back the
    // number it came from.
    const bool ok = flags ==
                        "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | TRANSFER_SRGB | "
                        "RANGE_UNSPECIFIED | RANGE_FULL | V0_SRGB (0x8810000)" &&
                    usage == "CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300)" &&
                    parseFlagSet<Dataspace>(flags) == static_cast<int>(Dataspace::V0_SRGB) &&
                    members<Dataspace>()[0].name == "UNKNOWN";
    // The allocation-free forms, from the companion archive that the library's target brings.
    std::string appended;
    appendTo<Dataspace>(appended, static_cast<int>(Dataspace::V0_SRGB));
    char buffer[kLongestTextSize<Transform>];
    // -1 sets every bit of the int.
    const auto written = toChars<Transform>(buffer, buffer + sizeof buffer, -1);
    // The error code is tested before the text is used, and written.ptr marks the end, so no
    // terminator is needed.
    const bool placed =
        appended == flags && written.ec == std::errc{} && std::string(buffer, written.ptr) == toString<Transform>(-1);
    std::cout << appended << "\n";
#if KGC_CONSUMER_WITH_FMT
    const std::string formatted = fmt::format("{} {}", Dataspace::V0_SRGB, flagSet<Transform>(5));
    std::cout << formatted << "\n";
    if (formatted != "V0_SRGB FLIP_H | ROT_90 (0x5)") return 1;
#endif
    return ok && placed ? 0 : 1;
}
