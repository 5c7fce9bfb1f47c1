// fmt.h: every enumeration and every flagSet formats as its text, with the format options of a string.

#include <korvane/hardware/graphics/common/1.0/fmt.h>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iterator>
#include <string>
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

INSTANTIATE_TEST_SUITE_P(EveryType, FmtSweep, ::testing::ValuesIn(kgc_test::everyTypeIndex()), kgc_test::typeNameOf);

}  // namespace
