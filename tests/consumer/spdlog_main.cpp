// A program that logs the package's values through spdlog (Debian's, on the external fmt), as a
// user's would: the formatters of fmt.h serve spdlog's format strings as they serve fmt's.
#include <korvane/hardware/graphics/common/1.0/fmt.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

using namespace korvane::hardware::graphics::common::V1_0;

int main() {
    std::ostringstream out;
    spdlog::logger logger("gfx", std::make_shared<spdlog::sinks::ostream_sink_st>(out));
    logger.set_pattern("%v");
    logger.info("format={} usage={} transform={} dataspace={} mode={} colorTransform={} hdr={}", PixelFormat::YV12,
                flagSet<BufferUsage>(0x933ULL), Transform::ROT_90, Dataspace::V0_SRGB, ColorMode::SRGB,
                ColorTransform::GRAYSCALE, Hdr::HLG);
    logger.info("{:#x} [{:>8}] {}", Dataspace::DISPLAY_P3, Hdr::HDR10, flagSet<Transform>(5));
    const std::string expected =
        "format=YV12 usage=CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER | CPU_WRITE_RARELY | "
        "CPU_WRITE_OFTEN | GPU_TEXTURE | COMPOSER_OVERLAY (0x933) transform=ROT_90 dataspace=V0_SRGB mode=SRGB "
        "colorTransform=GRAYSCALE hdr=HLG\n"
        "0x88a0000 [   HDR10] FLIP_H | ROT_90 (0x5)\n";
    std::fputs(out.str().c_str(), stdout);
    if (out.str() != expected) {
        std::fputs("spdlog's output differs from the texts\n", stderr);
        return 1;
    }
    return 0;
}
