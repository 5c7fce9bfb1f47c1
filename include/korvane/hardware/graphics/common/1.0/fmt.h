// fmt support: every enumeration of the package formats as its single-value text, and every
// flagSet (text.h) as its flag-set text; width, fill and precision work as for a string.
//
//   #include <korvane/hardware/graphics/common/1.0/fmt.h>
//   using namespace korvane::hardware::graphics::common::V1_0;
//   fmt::format("{}", Dataspace::V0_SRGB);          // "V0_SRGB"
//   fmt::format("{}", flagSet<Transform>(5));       // "FLIP_H | ROT_90 (0x5)"
//   fmt::format("[{:>8}]", Hdr::HLG);               // "[     HLG]"
//
// The text is made by the library's compiled code (text.h), a member's straight from the tables and
// any other on the stack (no allocation), and handed to fmt's own string formatter. The formatters
// are header-only, so that the library works with any fmt from 9 on and does not depend on fmt:
// only a translation unit that includes this header needs it.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include <korvane/hardware/graphics/common/1.0/text.h>

template <typename E>
struct fmt::formatter<E, char, std::enable_if_t<korvane::hardware::graphics::common::V1_0::isPackageEnum<E>>>
    : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(E value, FormatContext& context) const -> decltype(context.out()) {
        namespace gfx = korvane::hardware::graphics::common::V1_0;
        char room[korvane::hardware::internal::kMaxHexLength<gfx::UnsignedBits<E>>];
        const std::string_view text = gfx::detail::singleValueText(value, room);
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(text.data(), text.size()), context);
    }
};

template <typename E>
struct fmt::formatter<korvane::hardware::graphics::common::V1_0::FlagSet<E>, char> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(korvane::hardware::graphics::common::V1_0::FlagSet<E> flags, FormatContext& context) const
        -> decltype(context.out()) {
        namespace gfx = korvane::hardware::graphics::common::V1_0;
        // The one check of flag-set arguments; past a failed one, nothing else is reported.
        if constexpr (gfx::detail::acceptsFlagSetArgument<E, decltype(flags.bits)>()) {
            char room[gfx::detail::kRoomSize<E>];
            const std::string_view text =
                gfx::detail::flagSetText<E>(static_cast<gfx::UnsignedBits<E>>(flags.bits), room);
            return fmt::formatter<fmt::string_view>::format(fmt::string_view(text.data(), text.size()), context);
        } else {
            return context.out();
        }
    }
};

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H
