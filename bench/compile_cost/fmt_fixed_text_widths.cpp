// The floor of fmt_h_widths.cpp: its call, with formatters of a user's own types in place of the
// package's that write a fixed text through fmt's string formatter.
#include <fmt/format.h>

#include <string>

struct Spaces {
    unsigned bits;
};
struct Usages {
    unsigned long long bits;
};

template <>
struct fmt::formatter<Spaces> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(Spaces, FormatContext& context) const -> decltype(context.out()) {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view("V0_SRGB (0x8810000)", 19), context);
    }
};

template <>
struct fmt::formatter<Usages> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(Usages, FormatContext& context) const -> decltype(context.out()) {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view("GPU_TEXTURE (0x100)", 19), context);
    }
};

std::string use(unsigned dataspace, unsigned long long usage) {
    return fmt::format("dataspace={:<48} usage={:>40}", Spaces{dataspace}, Usages{usage});
}
