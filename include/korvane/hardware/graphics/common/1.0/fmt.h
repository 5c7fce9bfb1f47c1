// fmt support: every enumeration of the package formats as its single-value text, and every
// flagSet (text.h) as its flag-set text; width, fill and precision work as for a string. An
// integer presentation (d, x, X, b, B, o) formats the bits instead, as fmt formats their integer type.
//
//   #include <korvane/hardware/graphics/common/1.0/fmt.h>
//   using namespace korvane::hardware::graphics::common::V1_0;
//   fmt::format("{}", Dataspace::V0_SRGB);          // "V0_SRGB"
//   fmt::format("{}", flagSet<Transform>(5));       // "FLIP_H | ROT_90 (0x5)"
//   fmt::format("[{:>8}]", Hdr::HLG);               // "[     HLG]"
//   fmt::format("{:#x}", Dataspace::V0_SRGB);       // "0x8810000"
//
// The text is made by the library's compiled code (text.h), a member's straight from the tables and
// any other on the stack (no allocation), and handed to fmt's own string formatter. The formatters
// are header-only, so that the library works with any fmt from 9 on and does not depend on fmt:
// only a translation unit that includes this header needs it.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include <korvane/hardware/graphics/common/1.0/detail/integer_options.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

namespace korvane::hardware::graphics::common::V1_0::internal {

// The width that an argument gives ("{:{}x}"), or -1 for an argument that gives none.
struct WidthOfArgument {
    static int checked(bool nonNegative, unsigned long long given) {
        return nonNegative && given <= 0x7fffffffULL ? static_cast<int>(given) : -1;
    }
    int operator()(int given) const { return checked(given >= 0, static_cast<unsigned long long>(given)); }
    int operator()(unsigned given) const { return checked(true, given); }
    int operator()(long long given) const { return checked(given >= 0, static_cast<unsigned long long>(given)); }
    int operator()(unsigned long long given) const { return checked(true, given); }
    template <typename T>
    int operator()(const T&) const {
        return -1;
    }
};

// Reads the options of an integer presentation from the parse context, or refuses them as fmt does.
template <typename ParseContext>
constexpr auto parseIntegerOptions(ParseContext& context, IntegerOptions& options) -> decltype(context.begin()) {
    struct Ids {
        ParseContext& context;
        constexpr int operator()() const { return context.next_arg_id(); }
        constexpr void operator()(int id) const { context.check_arg_id(id); }
    };
    auto at = context.begin();
    const char* refusal = readIntegerOptions(context.begin(), context.end(), &at, options, Ids{context}, Ids{context});
    if (refusal != nullptr) throw fmt::format_error(refusal);
    return at;
}

// The number as `options` ask, with its fill and alignment, handed to the string formatter `text`
// (which holds no options): one instantiation for every type, whatever its integer.
template <typename FormatContext>
auto writeNumber(const fmt::formatter<fmt::string_view>& text, const IntegerOptions& options,
                 unsigned long long magnitude, bool negative, FormatContext& context) -> decltype(context.out()) {
    int width = options.width;
    if (options.widthArgument >= 0) {
        width = fmt::visit_format_arg(WidthOfArgument{}, context.arg(options.widthArgument));
        if (width < 0) throw fmt::format_error("the width argument is no integer from 0 to 2147483647");
    }
    char room[kIntegerRoom + 64];
    const std::size_t size = writeInteger(room, sizeof room, options, magnitude, negative, width);
    if (size <= sizeof room) return text.format(fmt::string_view(room, size), context);
    std::string wide(size, '\0');
    writeInteger(wide.data(), size, options, magnitude, negative, width);
    return text.format(fmt::string_view(wide.data(), size), context);
}

// The text of a value, or with an integer presentation ({:#x}, {:d}, {:b}) its bits as fmt formats
// their integer type: the options are read into IntegerOptions and the number written by the
// companion archive, so that no integer formatter of fmt's is made in the unit. The string formatter
// is held, not inherited, so that a range of values prints as a range of integers does, without
// quotes.
template <typename Integer>
struct FmtTextOrBits {
    fmt::formatter<fmt::string_view> text;
    IntegerOptions number;
    bool asNumber = false;

    constexpr auto parse(fmt::format_parse_context& context) -> decltype(context.begin()) {
        asNumber = asksForInteger(context.begin(), context.end());
        return asNumber ? parseIntegerOptions(context, number) : text.parse(context);
    }
    template <typename FormatContext>
    auto write(std::string_view shown, Integer bits, FormatContext& context) const -> decltype(context.out()) {
        if (!asNumber) return text.format(fmt::string_view(shown.data(), shown.size()), context);
        bool negative = false;
        if constexpr (std::is_signed_v<Integer>) negative = bits < 0;
        const auto magnitude =
            negative ? 0ULL - static_cast<unsigned long long>(bits) : static_cast<unsigned long long>(bits);
        return writeNumber(text, number, magnitude, negative, context);
    }
};

}  // namespace korvane::hardware::graphics::common::V1_0::internal

template <typename E>
struct fmt::formatter<E, char, std::enable_if_t<korvane::hardware::graphics::common::V1_0::isPackageEnum<E>>>
    : korvane::hardware::graphics::common::V1_0::internal::FmtTextOrBits<
          korvane::hardware::graphics::common::V1_0::Bits<E>> {
    template <typename FormatContext>
    auto format(E value, FormatContext& context) const -> decltype(context.out()) {
        namespace gfx = korvane::hardware::graphics::common::V1_0;
        char room[korvane::hardware::internal::kMaxHexLength<gfx::UnsignedBits<E>>];
        const std::string_view text = this->asNumber ? std::string_view() : gfx::internal::singleValueText(value, room);
        return this->write(text, static_cast<gfx::Bits<E>>(value), context);
    }
};

template <typename E>
struct fmt::formatter<korvane::hardware::graphics::common::V1_0::FlagSet<E>, char>
    : korvane::hardware::graphics::common::V1_0::internal::FmtTextOrBits<
          typename korvane::hardware::graphics::common::V1_0::internal::FlagSetBits<E>::type> {
    template <typename FormatContext>
    auto format(korvane::hardware::graphics::common::V1_0::FlagSet<E> flags, FormatContext& context) const
        -> decltype(context.out()) {
        namespace gfx = korvane::hardware::graphics::common::V1_0;
        // The one check of flag-set arguments; past a failed one, nothing else is reported.
        if constexpr (gfx::internal::acceptsFlagSetArgument<E, decltype(flags.bits)>()) {
            char room[gfx::internal::kRoomSize<E>];
            const std::string_view text =
                this->asNumber ? std::string_view()
                               : gfx::internal::flagSetText<E>(static_cast<gfx::UnsignedBits<E>>(flags.bits), room);
            return this->write(text, flags.bits, context);
        } else {
            return context.out();
        }
    }
};

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_FMT_H
