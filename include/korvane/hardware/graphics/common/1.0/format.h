// std::format support: every enumeration of the package formats as its single-value text, and every
// flagSet (text.h) as its flag-set text; fill, alignment and width work as for a string. An integer
// presentation (d, x, X, b, B, o) formats the bits instead, as std::format formats their integer type.
//
//   #include <korvane/hardware/graphics/common/1.0/format.h>
//   using namespace korvane::hardware::graphics::common::V1_0;
//   std::format("{}", Dataspace::V0_SRGB);          // "V0_SRGB"
//   std::format("{}", flagSet<Transform>(5));       // "FLIP_H | ROT_90 (0x5)"
//   std::format("[{:>8}]", Hdr::HLG);               // "[     HLG]"
//
// The characters are exactly those of toString, from the library's compiled code (text.h): a
// member's text comes straight from the tables, any other is rendered on the stack (no allocation). Only a translation
// unit that includes this header needs C++20 and a standard library with <format> (GCC 13, a
// libc++ with <format>; libc++ 16 behind -fexperimental-library); the library itself does not.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FORMAT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FORMAT_H

#include <korvane/hardware/graphics/common/1.0/export.h>

// A setup that cannot compile it stops at one error, which says what to do: an #include of a
// file that does not exist is fatal, and its name is the message.
#if __cplusplus < 202002L
#include <korvane/hardware/graphics/common/1.0/format.h needs C++20 (std::format): compile with -std=c++20>
#elif defined(__has_include) && !__has_include(<format>)
#include <korvane/hardware/graphics/common/1.0/format.h needs the header of std::format, which this standard library lacks (libstdc++ has it from GCC 13): use fmt.h here, or clang++ -stdlib=libc++ with a library built for libc++ (the clang-libcxx preset)>
#else

#include <format>
#include <string_view>

#if defined(_LIBCPP_HAS_NO_INCOMPLETE_FORMAT)
#include <korvane/hardware/graphics/common/1.0/format.h: this libc++ keeps std::format behind -fexperimental-library: compile and link with -fexperimental-library>
#else

#include <korvane/hardware/graphics/common/1.0/text.h>

namespace korvane::hardware::graphics::common::V1_0::internal {

// The text of a value, or with an integer presentation ({:#x}, {:d}, {:b}) its bits as std::format formats
// their integer type. The string formatter is held, not inherited, so that a range of values
// formats as a range of integers does, without quotes.
template <typename Integer>
struct StdTextOrBits {
    std::formatter<std::string_view, char> text;
    std::formatter<Integer, char> number;
    bool asNumber = false;

    constexpr auto parse(std::format_parse_context& context) {
        asNumber = asksForInteger(context.begin(), context.end());
        return asNumber ? number.parse(context) : text.parse(context);
    }
    template <typename FormatContext>
    auto write(std::string_view shown, Integer bits, FormatContext& context) const {
        return asNumber ? number.format(bits, context) : text.format(shown, context);
    }
};

// The formatter of a package enumeration's single-value text.
template <typename E>
struct SingleValueFormatter : StdTextOrBits<Bits<E>> {
    template <typename FormatContext>
    auto format(const E& value, FormatContext& context) const {
        char room[hardware::internal::kMaxHexLength<UnsignedBits<E>>];
        return this->write(this->asNumber ? std::string_view() : singleValueText(value, room),
                           static_cast<Bits<E>>(value), context);
    }
};

}  // namespace korvane::hardware::graphics::common::V1_0::internal

// One specialisation per type of the package's one list of types.
#define KORVANE_GFX_V1_0_STD_FORMATTER(Enum, LIST, KIND)                             \
    template <>                                                                      \
    struct std::formatter<korvane::hardware::graphics::common::V1_0::Enum, char>     \
        : korvane::hardware::graphics::common::V1_0::internal::SingleValueFormatter< \
              korvane::hardware::graphics::common::V1_0::Enum> {};
KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_STD_FORMATTER)
#undef KORVANE_GFX_V1_0_STD_FORMATTER

template <typename E>
struct std::formatter<korvane::hardware::graphics::common::V1_0::FlagSet<E>, char>
    : korvane::hardware::graphics::common::V1_0::internal::StdTextOrBits<
          typename korvane::hardware::graphics::common::V1_0::internal::FlagSetBits<E>::type> {
    template <typename FormatContext>
    auto format(const korvane::hardware::graphics::common::V1_0::FlagSet<E>& flags, FormatContext& context) const {
        namespace gfx = korvane::hardware::graphics::common::V1_0;
        // The one check of flag-set arguments; past a failed one, nothing else is reported.
        if constexpr (gfx::internal::acceptsFlagSetArgument<E, decltype(flags.bits)>()) {
            char room[gfx::internal::kRoomSize<E>];
            return this->write(this->asNumber
                                   ? std::string_view()
                                   : gfx::internal::flagSetText<E>(static_cast<gfx::UnsignedBits<E>>(flags.bits), room),
                               flags.bits, context);
        } else {
            return context.out();
        }
    }
};

#endif  // std::format without -fexperimental-library
#endif  // C++20

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FORMAT_H
