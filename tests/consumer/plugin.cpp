// A consumer's own shared object, built with hidden visibility as plugins are: it uses every public
// header and feature, and its dynamic symbol table must define none of the library's names (the
// test that builds it checks that with readelf).
#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/operators.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstdint>
#include <sstream>
#include <string>

extern "C" __attribute__((visibility("default"))) std::size_t consumerPluginRender() {
    namespace gfx = korvane::hardware::graphics::common::V1_0;
    using korvane::hardware::details::toHexString;
    std::string all;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto& member : gfx::members<E>()) {
            all += gfx::toString(member.value);
            all += gfx::toString<E>(static_cast<gfx::Bits<E>>(member.value));
            all += gfx::typeName<E>();
        }
    });
    all += toHexString(static_cast<short>(-1));  // instantiated here, with the plugin's visibility
    all += toHexString(std::uint8_t{7}, false);
    all += gfx::toString<gfx::Transform>(std::uint32_t{5});
    all += gfx::toString<gfx::BufferUsage>(gfx::BufferUsage::GPU_TEXTURE | gfx::BufferUsage::CPU_READ_OFTEN);
    gfx::appendTo(all, gfx::Dataspace::V0_SRGB);
    gfx::appendTo<gfx::BufferUsage>(all, 0x300ULL);
    char buffer[256];
    const auto written = gfx::toChars<gfx::Dataspace>(buffer, buffer + sizeof buffer, -1);
    all.append(buffer, written.ptr);
    std::ostringstream stream;
    stream << gfx::Dataspace::V0_SRGB << gfx::flagSet<gfx::Transform>(5);
    all += stream.str();
    const auto parsed = gfx::parseFlagSet<gfx::Transform>("FLIP_H | ROT_90 (0x5)");
    const auto value = gfx::parseValue<gfx::Hdr>("HLG");
    return all.size() + static_cast<std::size_t>(parsed.value_or(0)) + (value ? 1U : 0U);
}
