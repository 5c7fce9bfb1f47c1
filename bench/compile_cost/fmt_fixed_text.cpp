// The floor of fmt.h: fmt_h.cpp's call, with formatters of a user's own types in place of the
// package's that write a fixed text through fmt's string formatter, as any formatter of a
// user-defined type that writes text does.
#include <fmt/format.h>

#include <string>
#include <string_view>

enum class Value : int {};
struct Set {
    int bits;
};

template <>
struct fmt::formatter<Value> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(Value, FormatContext& context) const -> decltype(context.out()) {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view("V0_SRGB", 7), context);
    }
};

template <>
struct fmt::formatter<Set> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(Set, FormatContext& context) const -> decltype(context.out()) {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view("FLIP_H | ROT_90 (0x5)", 21), context);
    }
};

std::string use(std::string_view text, unsigned value) {
    return fmt::format("{} {:#x} {} {}", text, value, static_cast<Value>(value), Set{static_cast<int>(value)});
}
