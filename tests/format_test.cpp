// format.h: every enumeration and every flagSet formats with std::format as its text, with the
// format options of a string.

#include <korvane/hardware/graphics/common/1.0/format.h>

#include <gtest/gtest.h>

#include <format>
#include <iterator>
#include <string>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;

TEST(StdFormat, FormatsTheTextsWithStringOptions) {
    EXPECT_EQ(std::format("{}", Dataspace::V0_SRGB), "V0_SRGB");
    // Transform has no member equal to 5, so the plain value falls back to hex, while flagSet on
    // the next line names the members whose bits make it up.
    EXPECT_EQ(std::format("{}", static_cast<Transform>(5)), "0x5");
    EXPECT_EQ(std::format("{}", flagSet<Transform>(5)), "FLIP_H | ROT_90 (0x5)");
    // No Hdr member is zero, so the list of names is empty, yet the space before the parenthesis
    // stays.
    EXPECT_EQ(std::format("{}", flagSet<Hdr>(0)), " (0)");
    EXPECT_EQ(std::format("[{:>8}] [{:<6}] [{:*^7}]", Hdr::HLG, Hdr::HDR10, Hdr::HLG), "[     HLG] [HDR10 ] [**HLG**]");
    // A precision cuts the finished text as it would any string: the first six characters of
    // "FLIP_H | ROT_90 (0x5)" remain.
    EXPECT_EQ(std::format("{:.6}", flagSet<Transform>(5)), "FLIP_H");
    std::string out;
    std::format_to(std::back_inserter(out), "usage={} ", flagSet<BufferUsage>(0x300ULL));
    // The two NEVER members are zero and so have no bit that 0x300 could lack, which is why they
    // are listed beside the two GPU members.
    EXPECT_EQ(out, "usage=CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300) ");
}

// The parameter is an index into the package's types, which withTypeAt turns back into a type
// inside each test.
class StdFormatSweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StdFormatSweep, GivesTheExportedTexts) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(100)) {
            ASSERT_EQ(std::format("{}|{}", static_cast<E>(bits), flagSet<E>(bits)),
                      toString(static_cast<E>(bits)) + "|" + toString<E>(bits))
                << typeName<E>() << " " << kgc_test::printfHex(bits);
        }
    });
}

// An integer presentation formats the bits as the library formats their integer type itself, for a value
// and a flag set alike, with width, fill and alignment.
TEST_P(StdFormatSweep, IntegerPresentationsFormatTheBitsAsTheirIntegerType) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(20)) {
            // The plain integer serves as the reference, so the expected output includes the
            // library's own sign handling: an int of -1 under {:x} gives "-1", unlike the
            // enumeration's text, 0xffffffff.
            const auto value = static_cast<Bits<E>>(bits);
            ASSERT_EQ(std::format("{:d} {:x} {:#x} {:X} {:b} [{:>12x}] [{:*<6d}]", static_cast<E>(bits),
                                  static_cast<E>(bits), static_cast<E>(bits), static_cast<E>(bits),
                                  static_cast<E>(bits), static_cast<E>(bits), static_cast<E>(bits)),
                      std::format("{:d} {:x} {:#x} {:X} {:b} [{:>12x}] [{:*<6d}]", value, value, value, value, value,
                                  value, value))
                << typeName<E>() << " " << kgc_test::printfHex(bits);
            // With an integer presentation a flag set shows neither names nor parentheses, just
            // the number.
            ASSERT_EQ(std::format("{:#x}|{:d}", flagSet<E>(bits), flagSet<E>(bits)),
                      std::format("{:#x}|{:d}", value, value));
        }
    });
}

// The TEST_P bodies run only through this instantiation, once per type index.
INSTANTIATE_TEST_SUITE_P(EveryType, StdFormatSweep, ::testing::ValuesIn(kgc_test::everyTypeIndex()),
                         kgc_test::typeNameOf);

}  // namespace
