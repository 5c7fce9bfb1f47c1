// fmt.h: every enumeration and every flagSet formats as its text, with the format options of a string.

#include <korvane/hardware/graphics/common/1.0/fmt.h>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;

TEST(Fmt, FormatsTheTextsWithStringOptions) {
    EXPECT_EQ(fmt::format("{}", Dataspace::V0_SRGB), "V0_SRGB");
    EXPECT_EQ(fmt::format("{}", static_cast<Transform>(5)), "0x5");
    EXPECT_EQ(fmt::format("{}", flagSet<Transform>(5)), "FLIP_H | ROT_90 (0x5)");
    EXPECT_EQ(fmt::format("{}", flagSet<Hdr>(0)), " (0)");
    EXPECT_EQ(fmt::format("[{:>8}] [{:<6}]", Hdr::HLG, Hdr::HDR10), "[     HLG] [HDR10 ]");
    EXPECT_EQ(fmt::format("{:.6}", flagSet<Transform>(5)), "FLIP_H");
    std::string out;
    fmt::format_to(std::back_inserter(out), "usage={} ", flagSet<BufferUsage>(0x300ULL));
    EXPECT_EQ(out, "usage=CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300) ");
    // A range of values prints as a range of integers does: no quotes.
    EXPECT_EQ(fmt::format("{}", std::vector<Dataspace>{Dataspace::V0_SRGB, Dataspace::DISPLAY_P3}),
              "[V0_SRGB, DISPLAY_P3]");
    EXPECT_EQ(fmt::format("{::#x}", std::vector<Hdr>{Hdr::HDR10, Hdr::HLG}), "[0x2, 0x3]");
}

class FmtSweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FmtSweep, GivesTheExportedTexts) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(100)) {
            ASSERT_EQ(fmt::format("{}|{}", static_cast<E>(bits), flagSet<E>(bits)),
                      toString(static_cast<E>(bits)) + "|" + toString<E>(bits))
                << typeName<E>() << " " << kgc_test::printfHex(bits);
        }
    });
}

// An integer presentation formats the bits as the library formats their integer type itself, for a value
// and a flag set alike, with width, fill and alignment.
TEST_P(FmtSweep, IntegerPresentationsFormatTheBitsAsTheirIntegerType) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(20)) {
            const auto value = static_cast<Bits<E>>(bits);
            ASSERT_EQ(fmt::format("{:d} {:x} {:#x} {:X} {:b} [{:>12x}] [{:*<6d}]", static_cast<E>(bits),
                                  static_cast<E>(bits), static_cast<E>(bits), static_cast<E>(bits),
                                  static_cast<E>(bits), static_cast<E>(bits), static_cast<E>(bits)),
                      fmt::format("{:d} {:x} {:#x} {:X} {:b} [{:>12x}] [{:*<6d}]", value, value, value, value, value,
                                  value, value))
                << typeName<E>() << " " << kgc_test::printfHex(bits);
            ASSERT_EQ(fmt::format("{:#x}|{:d}", flagSet<E>(bits), flagSet<E>(bits)),
                      fmt::format("{:#x}|{:d}", value, value));
        }
    });
}

// Every part of fmt's options of an integer gives what fmt gives for the integer itself: signs,
// '#' with each presentation, '0' with and without an alignment (fmt's fill of '0'), a fill of
// several bytes, the three alignments and widths given by an argument.
TEST(Fmt, EveryIntegerOptionFormatsAsFmtFormatsTheInteger) {
    constexpr const char* kIntegerOptions[] = {
        "{:d}",    "{:x}",   "{:X}",    "{:b}",   "{:B}",   "{:o}",      "{:#x}",        "{:#X}",    "{:#b}",
        "{:#B}",   "{:#o}",  "{:#d}",   "{:+d}",  "{: d}",  "{:-x}",     "{:08x}",       "{:#010x}", "{:+08d}",
        "{:<08x}", "{:^9b}", "{:*^9x}", "{:>8x}", "{:<6d}", "{:_>#12X}", "{:\u00b7^7o}", "{:1x}"};
    for (const long long bits : {0LL, 1LL, 7LL, 255LL, 0x8810000LL, 0x7fffffffLL, -1LL, -5LL, -2147483648LL}) {
        const auto value = static_cast<Dataspace>(bits);
        const auto integer = static_cast<Bits<Dataspace>>(bits);
        for (const char* options : kIntegerOptions) {
            EXPECT_EQ(fmt::format(fmt::runtime(options), value), fmt::format(fmt::runtime(options), integer))
                << options;
            EXPECT_EQ(fmt::format(fmt::runtime(options), flagSet<Dataspace>(integer)),
                      fmt::format(fmt::runtime(options), integer))
                << options;
        }
        EXPECT_EQ(fmt::format("[{:{}x}] [{:>{}d}]", value, 12, value, 7),
                  fmt::format("[{:{}x}] [{:>{}d}]", integer, 12, integer, 7));
        EXPECT_EQ(fmt::format("[{1:{0}b}]", 9, value), fmt::format("[{1:{0}b}]", 9, integer));
    }
    const auto usage = static_cast<BufferUsage>(0xffffffffffffffffULL);
    EXPECT_EQ(fmt::format("{:#x} {:d} {:b}", usage, usage, usage),
              fmt::format("{:#x} {:d} {:b}", 0xffffffffffffffffULL, 0xffffffffffffffffULL, 0xffffffffffffffffULL));
}

// What fmt refuses for an integer is refused here too, and so is what the formatters do not read.
TEST(Fmt, IntegerOptionsThatCannotApplyAreFormatErrors) {
    for (const char* options : {"{:.3x}", "{:Lx}", "{:{w}x}", "{:#xx}", "{:{}x}"}) {
        EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime(options), Hdr::HLG)), fmt::format_error) << options;
    }
    EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime("{:{}x}"), Hdr::HLG, -3)), fmt::format_error);
    EXPECT_THROW(static_cast<void>(fmt::format(fmt::runtime("{:{}x}"), Hdr::HLG, "x")), fmt::format_error);
}

INSTANTIATE_TEST_SUITE_P(EveryType, FmtSweep, ::testing::ValuesIn(kgc_test::everyTypeIndex()), kgc_test::typeNameOf);

}  // namespace
