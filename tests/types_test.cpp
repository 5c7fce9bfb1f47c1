// The two texts of every type: tables of cases that pin the output format character for character,
// and sweeps that check every text against the independent rule in support/flag_set_rule.h.

#include <korvane/hardware/graphics/common/1.0/types.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using kgc_test::Bits;
using kgc_test::printfHex;

// Pairs of a bit pattern and the text it must give. The pattern is held as Bits<E> rather than E
// because many of the cases are combinations that no member has.
template <typename E>
using Cases = std::vector<std::pair<Bits<E>, std::string_view>>;

// E must be written out at the call, since it cannot be deduced from a braced list of cases.
template <typename E>
void expectSingleValueTexts(const Cases<E>& cases) {
    for (const auto& [value, expected] : cases) {
        // The cast to E selects the single-value text; the flag-set helper below passes plain bits
        // with an explicit E instead. EXPECT lets the rest of the table run after a mismatch.
        EXPECT_EQ(toString(static_cast<E>(value)), expected) << typeName<E>() << " single value " << printfHex(value);
    }
}

template <typename E>
void expectFlagSetTexts(const Cases<E>& cases) {
    for (const auto& [bits, expected] : cases) {
        EXPECT_EQ(toString<E>(bits), expected) << typeName<E>() << " flag set of " << printfHex(bits);
    }
}

// A value with no member of its own falls back to hex even when members could be combined to make
// it: 5 is FLIP_H plus ROT_90 but prints 0x5. Zero has no member here and prints as 0 without a
// prefix, as printf's %#llx does. The -1 case shows that the hex is of the 32-bit pattern, with no
// sign and no widening to 64 bits.
TEST(TransformText, SingleValues) {
    expectSingleValueTexts<Transform>({{1, "FLIP_H"},
                                       {2, "FLIP_V"},
                                       {3, "ROT_180"},
                                       {4, "ROT_90"},
                                       {7, "ROT_270"},
                                       {0, "0"},
                                       {5, "0x5"},
                                       {6, "0x6"},
                                       {8, "0x8"},
                                       {-1, "0xffffffff"}});
}

// A member is listed when all its bits are set, so 3 lists FLIP_H (1), FLIP_V (2) and ROT_180 (3).
// The order is that of declaration and not of value, which is why ROT_90 (4) comes before ROT_180
// (3). Bits that no listed member covers follow as one hex number: 0xf leaves 0xf & ~7 = 0x8. With
// no zero-valued member, the set 0 has no pieces, and its text is the bare echo with its leading
// space.
TEST(TransformText, FlagSetsListSubsetsBeforeTheirCombination) {
    expectFlagSetTexts<Transform>({
        {0, " (0)"},
        {1, "FLIP_H (0x1)"},
        {3, "FLIP_H | FLIP_V | ROT_180 (0x3)"},
        {4, "ROT_90 (0x4)"},
        {5, "FLIP_H | ROT_90 (0x5)"},
        {7, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 (0x7)"},
        {8, "0x8 (0x8)"},
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x8 (0xf)"},
        {-1, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8 (0xffffffff)"},
        {static_cast<int>(0x80000000), "0x80000000 (0x80000000)"},
    });
}

// The codes run from small numbers to values that use most of the 32 bits, and both kinds must
// match as whole values. 7 has no member and prints as hex, although the flag-set text of the same
// 7 lists five names.
TEST(PixelFormatText, SingleValues) {
    expectSingleValueTexts<PixelFormat>({{0x1, "RGBA_8888"},
                                         {0x16, "RGBA_FP16"},
                                         {0x22, "IMPLEMENTATION_DEFINED"},
                                         {0x2b, "RGBA_1010102"},
                                         {0x20203859, "Y8"},
                                         {0x20363159, "Y16"},
                                         {0x32315659, "YV12"},
                                         {0, "0"},
                                         {7, "0x7"},
                                         {-1, "0xffffffff"}});
}

// These members are codes rather than single bits, so a flag-set text names any code whose bits
// happen to be contained in the value. 0x22 therefore lists RGBX_8888 and RAW16 besides the format
// that equals it. For all ones, the three large codes and the small ones together cover
// 0x32377f7f, which leaves the complement 0xcdc88080.
TEST(PixelFormatText, FlagSetsOfOverlappingCodes) {
    expectFlagSetTexts<PixelFormat>({
        {0, " (0)"},
        {1, "RGBA_8888 (0x1)"},
        {3, "RGBA_8888 | RGBX_8888 | RGB_888 (0x3)"},
        {0x22, "RGBX_8888 | RAW16 | IMPLEMENTATION_DEFINED (0x22)"},
        {0x23, "RGBA_8888 | RGBX_8888 | RGB_888 | RAW16 | BLOB | IMPLEMENTATION_DEFINED | YCBCR_420_888 (0x23)"},
        {7, "RGBA_8888 | RGBX_8888 | RGB_888 | RGB_565 | BGRA_8888 (0x7)"},
        {0x20203859, "RGBA_8888 | YCBCR_422_SP | YCRCB_420_SP | Y8 (0x20203859)"},
        {0x20363159, "RGBA_8888 | YCBCR_422_SP | YCRCB_420_SP | Y16 (0x20363159)"},
        {0x32315659, "RGBA_8888 | YCBCR_422_SP | YCRCB_420_SP | YV12 (0x32315659)"},
        {0x100, "0x100 (0x100)"},
        {-1,
         "RGBA_8888 | RGBX_8888 | RGB_888 | RGB_565 | BGRA_8888 | YCBCR_422_SP | YCRCB_420_SP | "
         "YCBCR_422_I | RGBA_FP16 | RAW16 | BLOB | IMPLEMENTATION_DEFINED | YCBCR_420_888 | RAW_OPAQUE | "
         "RAW10 | RAW12 | RGBA_1010102 | Y8 | Y16 | YV12 | 0xcdc88080 (0xffffffff)"},
    });
}

// The wide cases catch a comparison cut to 32 bits: the low half of 0x1000000f0 is 0xf0, which
// would wrongly print CPU_WRITE_MASK, and the low half of 0x100000000 is 0, which would print
// CPU_READ_NEVER. Two members have the value 0, and the first declared gives the text.
TEST(BufferUsageText, SingleValuesMatchAllSixtyFourBits) {
    expectSingleValueTexts<BufferUsage>({{0, "CPU_READ_NEVER"},
                                         {0xf0, "CPU_WRITE_MASK"},
                                         {0x1000000, "GPU_DATA_BUFFER"},
                                         {0xffff000000000000ULL, "VENDOR_MASK_HI"},
                                         {0x33, "0x33"},
                                         {0x100000000ULL, "0x100000000"},
                                         {0x1000000f0ULL, "0x1000000f0"},
                                         {~0ULL, "0xffffffffffffffff"}});
}

// A member with no bits is contained in any set, so both zero-valued codes appear in each text,
// even next to CPU_READ_OFTEN. A mask needs all of its bits: 0x7fff000000000000 lacks the top one,
// so VENDOR_MASK_HI is not named and the whole value becomes the leftover. In the all-ones text
// the leftover holds bits 32 to 47 in full and nothing above them, since VENDOR_MASK_HI covers the
// rest.
TEST(BufferUsageText, FlagSetsAlwaysListTheZeroValuedCodes) {
    expectFlagSetTexts<BufferUsage>({
        {0, "CPU_READ_NEVER | CPU_WRITE_NEVER (0)"},
        {0x4, "CPU_READ_NEVER | CPU_WRITE_NEVER | 0x4 (0x4)"},
        {0x3, "CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER (0x3)"},
        {0x33,
         "CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER | CPU_WRITE_RARELY | "
         "CPU_WRITE_OFTEN (0x33)"},
        {0xf, "CPU_READ_MASK | CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER (0xf)"},
        {0x300, "CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300)"},
        {0xffff000000000000ULL, "CPU_READ_NEVER | CPU_WRITE_NEVER | VENDOR_MASK_HI (0xffff000000000000)"},
        {0x7fff000000000000ULL, "CPU_READ_NEVER | CPU_WRITE_NEVER | 0x7fff000000000000 (0x7fff000000000000)"},
        {0x100000000ULL, "CPU_READ_NEVER | CPU_WRITE_NEVER | 0x100000000 (0x100000000)"},
        {~0ULL,
         "CPU_READ_MASK | CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_MASK | "
         "CPU_WRITE_NEVER | CPU_WRITE_RARELY | CPU_WRITE_OFTEN | GPU_TEXTURE | GPU_RENDER_TARGET | "
         "COMPOSER_OVERLAY | COMPOSER_CLIENT_TARGET | PROTECTED | COMPOSER_CURSOR | VIDEO_ENCODER | "
         "CAMERA_OUTPUT | CAMERA_INPUT | FORGECOMPUTE | VIDEO_DECODER | SENSOR_DIRECT_DATA | "
         "GPU_DATA_BUFFER | VENDOR_MASK | VENDOR_MASK_HI | 0xffff0e282400 (0xffffffffffffffff)"},
    });
}

// Shift counts and masks are members like the others, so 16 prints as STANDARD_SHIFT. Four members
// share the value 0, and 0x84a0000 is also DISPLAY_P3_LINEAR; in both cases the earlier
// declaration wins.
TEST(DataspaceText, SingleValuesPreferTheFirstAlias) {
    expectSingleValueTexts<Dataspace>({{0, "UNKNOWN"},
                                       {1, "ARBITRARY"},
                                       {16, "STANDARD_SHIFT"},
                                       {22, "TRANSFER_SHIFT"},
                                       {27, "RANGE_SHIFT"},
                                       {0x3f0000, "STANDARD_MASK"},
                                       {0x84a0000, "DCI_P3_LINEAR"},
                                       {0x8810000, "V0_SRGB"},
                                       {0x201, "SRGB"},
                                       {0x1001, "SENSOR"},
                                       {0x410000, "0x410000"},  // a standard with a transfer but no range
                                       {2, "0x2"},
                                       {static_cast<int>(0x80000000), "0x80000000"}});
}

// Flag-set texts list all aliases, so 0x84a0000 shows DCI_P3_LINEAR and DISPLAY_P3_LINEAR, where
// the single-value text has just the first. Shift counts are tested as bits too: 27 is 0x1b, which
// contains 16 (0x10) but not 22 (0x16), because bit 2 is clear, so TRANSFER_SHIFT is missing from
// that text. In the same way 0x94a0000 names DCI_P3 and also DCI_P3_LINEAR, whose bits it
// contains.
TEST(DataspaceText, FlagSetsOfFieldsMasksAndShiftCounts) {
    expectFlagSetTexts<Dataspace>({
        {0, "UNKNOWN | STANDARD_UNSPECIFIED | TRANSFER_UNSPECIFIED | RANGE_UNSPECIFIED (0)"},
        {1, "UNKNOWN | ARBITRARY | STANDARD_UNSPECIFIED | TRANSFER_UNSPECIFIED | RANGE_UNSPECIFIED (0x1)"},
        {27,
         "UNKNOWN | ARBITRARY | STANDARD_SHIFT | STANDARD_UNSPECIFIED | TRANSFER_UNSPECIFIED | "
         "RANGE_SHIFT | RANGE_UNSPECIFIED (0x1b)"},
        {0x8810000,
         "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | TRANSFER_SRGB | "
         "RANGE_UNSPECIFIED | RANGE_FULL | V0_SRGB (0x8810000)"},
        {0x10c10000,
         "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | TRANSFER_LINEAR | "
         "TRANSFER_SRGB | TRANSFER_SMPTE_170M | RANGE_UNSPECIFIED | RANGE_LIMITED | V0_BT709 (0x10c10000)"},
        {0x84a0000,
         "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT601_625 | STANDARD_BT470M | STANDARD_DCI_P3 | "
         "TRANSFER_UNSPECIFIED | TRANSFER_LINEAR | RANGE_UNSPECIFIED | RANGE_FULL | DCI_P3_LINEAR | "
         "DISPLAY_P3_LINEAR (0x84a0000)"},
        {0x94a0000,
         "UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT601_625 | STANDARD_BT470M | STANDARD_DCI_P3 | "
         "TRANSFER_UNSPECIFIED | TRANSFER_LINEAR | TRANSFER_GAMMA2_2 | TRANSFER_GAMMA2_6 | "
         "RANGE_UNSPECIFIED | RANGE_FULL | DCI_P3_LINEAR | DCI_P3 | DISPLAY_P3_LINEAR (0x94a0000)"},
        {static_cast<int>(0x80000000),
         "UNKNOWN | STANDARD_UNSPECIFIED | TRANSFER_UNSPECIFIED | RANGE_UNSPECIFIED | 0x80000000 "
         "(0x80000000)"},
        {-1,
         "UNKNOWN | ARBITRARY | STANDARD_SHIFT | STANDARD_MASK | STANDARD_UNSPECIFIED | STANDARD_BT709 | "
         "STANDARD_BT601_625 | STANDARD_BT601_625_UNADJUSTED | STANDARD_BT601_525 | "
         "STANDARD_BT601_525_UNADJUSTED | STANDARD_BT2020 | STANDARD_BT2020_CONSTANT_LUMINANCE | "
         "STANDARD_BT470M | STANDARD_FILM | STANDARD_DCI_P3 | STANDARD_ADOBE_RGB | TRANSFER_SHIFT | "
         "TRANSFER_MASK | TRANSFER_UNSPECIFIED | TRANSFER_LINEAR | TRANSFER_SRGB | TRANSFER_SMPTE_170M | "
         "TRANSFER_GAMMA2_2 | TRANSFER_GAMMA2_6 | TRANSFER_GAMMA2_8 | TRANSFER_ST2084 | TRANSFER_HLG | "
         "RANGE_SHIFT | RANGE_MASK | RANGE_UNSPECIFIED | RANGE_FULL | RANGE_LIMITED | RANGE_EXTENDED | "
         "SRGB_LINEAR | V0_SRGB_LINEAR | V0_SCRGB_LINEAR | SRGB | V0_SRGB | V0_SCRGB | JFIF | V0_JFIF | "
         "BT601_625 | V0_BT601_625 | BT601_525 | V0_BT601_525 | BT709 | V0_BT709 | DCI_P3_LINEAR | "
         "DCI_P3 | DISPLAY_P3_LINEAR | DISPLAY_P3 | ADOBE_RGB | BT2020_LINEAR | BT2020 | BT2020_PQ | "
         "DEPTH | SENSOR | 0xc000ece0 (0xffffffff)"},
    });
}

// Codes 0 to 9 are each a member, so 10 is the first value without a name and prints as 0xa.
TEST(ColorModeText, SingleValuesAndFlagSetsOfConsecutiveCodes) {
    expectSingleValueTexts<ColorMode>(
        {{0, "NATIVE"}, {5, "STANDARD_BT709"}, {9, "DISPLAY_P3"}, {10, "0xa"}, {-1, "0xffffffff"}});
    // With consecutive codes the listed names are those whose binary digits fit inside the value:
    // 10 is 8 + 2 and gives codes 0, 2 and 8, while 9 is 8 + 1 and gives 0, 1, 8 and 9. All ten
    // codes together cover 0xf, which leaves 0xfffffff0 of the all-ones set.
    expectFlagSetTexts<ColorMode>({
        {0, "NATIVE (0)"},
        {1, "NATIVE | STANDARD_BT601_625 (0x1)"},
        {5, "NATIVE | STANDARD_BT601_625 | STANDARD_BT601_525_UNADJUSTED | STANDARD_BT709 (0x5)"},
        {9, "NATIVE | STANDARD_BT601_625 | ADOBE_RGB | DISPLAY_P3 (0x9)"},
        {10, "NATIVE | STANDARD_BT601_625_UNADJUSTED | ADOBE_RGB (0xa)"},
        {-1,
         "NATIVE | STANDARD_BT601_625 | STANDARD_BT601_625_UNADJUSTED | STANDARD_BT601_525 | "
         "STANDARD_BT601_525_UNADJUSTED | STANDARD_BT709 | DCI_P3 | SRGB | ADOBE_RGB | DISPLAY_P3 | "
         "0xfffffff0 (0xffffffff)"},
    });
}

// The codes are 0 to 6. As a single value 7 has no name, yet as a flag set it lists all seven
// members with no leftover, because their bits together are exactly 7.
TEST(ColorTransformText, SingleValuesAndFlagSetsOfConsecutiveCodes) {
    expectSingleValueTexts<ColorTransform>(
        {{0, "IDENTITY"}, {3, "GRAYSCALE"}, {6, "CORRECT_TRITANOPIA"}, {7, "0x7"}, {-1, "0xffffffff"}});
    expectFlagSetTexts<ColorTransform>({
        {0, "IDENTITY (0)"},
        {1, "IDENTITY | ARBITRARY_MATRIX (0x1)"},
        {3, "IDENTITY | ARBITRARY_MATRIX | VALUE_INVERSE | GRAYSCALE (0x3)"},
        {6, "IDENTITY | VALUE_INVERSE | CORRECT_PROTANOPIA | CORRECT_TRITANOPIA (0x6)"},
        {7,
         "IDENTITY | ARBITRARY_MATRIX | VALUE_INVERSE | GRAYSCALE | CORRECT_PROTANOPIA | "
         "CORRECT_DEUTERANOPIA | CORRECT_TRITANOPIA (0x7)"},
        {-1,
         "IDENTITY | ARBITRARY_MATRIX | VALUE_INVERSE | GRAYSCALE | CORRECT_PROTANOPIA | "
         "CORRECT_DEUTERANOPIA | CORRECT_TRITANOPIA | 0xfffffff8 (0xffffffff)"},
    });
}

// There is no zero-valued member, so 0 prints as 0 alone and as a bare echo for a set. HLG is 3,
// the union of the other two, so any set holding both of those names it as well.
TEST(HdrText, SingleValuesAndFlagSets) {
    expectSingleValueTexts<Hdr>({{1, "DOLBY_VISION"}, {2, "HDR10"}, {3, "HLG"}, {0, "0"}, {4, "0x4"}});
    expectFlagSetTexts<Hdr>({
        {0, " (0)"},
        {1, "DOLBY_VISION (0x1)"},
        {3, "DOLBY_VISION | HDR10 | HLG (0x3)"},
        {4, "0x4 (0x4)"},
        {-1, "DOLBY_VISION | HDR10 | HLG | 0xfffffffc (0xffffffff)"},
    });
}

// A bit set held in any integer of the type's width, signed or unsigned, or in a narrower unsigned
// one, gives the flag-set text without a cast (the wrong ones are compile errors: compile_fail/).
TEST(FlagSetArguments, EveryIntegerThatFitsGivesTheText) {
    // One expected text serves for each integer type, so a difference can come only from the
    // conversion of the argument. The uint8_t case also makes sure that a character-sized 5 is
    // read as a number.
    const std::string rotations = "FLIP_H | ROT_90 (0x5)";
    EXPECT_EQ(toString<Transform>(5), rotations);
    EXPECT_EQ(toString<Transform>(5u), rotations);
    EXPECT_EQ(toString<Transform>(std::uint32_t{5}), rotations);
    EXPECT_EQ(toString<Transform>(std::int32_t{5}), rotations);
    EXPECT_EQ(toString<Transform>(std::uint16_t{5}), rotations);
    EXPECT_EQ(toString<Transform>(std::uint8_t{5}), rotations);
    EXPECT_EQ(toString<Dataspace>(0xffffffffu), toString<Dataspace>(-1));  // %u in a log: the same bits
    if constexpr (sizeof(long) == sizeof(int)) {
        EXPECT_EQ(toString<Transform>(5L), rotations);  // 32-bit targets
    }

    const std::string usage = "CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300)";
    EXPECT_EQ(toString<BufferUsage>(0x300ULL), usage);
    EXPECT_EQ(toString<BufferUsage>(std::uint64_t{0x300}), usage);
    EXPECT_EQ(toString<BufferUsage>(std::int64_t{0x300}), usage);
    EXPECT_EQ(toString<BufferUsage>(0x300LL), usage);
    EXPECT_EQ(toString<BufferUsage>(0x300u), usage);  // zero-extended
    // A signed -1 of the full width must keep its 64 set bits and give the same text as the
    // unsigned all-ones value.
    EXPECT_EQ(toString<BufferUsage>(std::int64_t{-1}), toString<BufferUsage>(~0ULL));
    if constexpr (sizeof(long) == sizeof(long long)) {
        EXPECT_EQ(toString<BufferUsage>(0x300UL), usage);  // 64-bit targets: std::uint64_t is unsigned long
    }
}

// Every type, over every member value, single bit, pair of members, 0, all ones and seeded random
// values: both texts obey the rules as read back by an independent checker.
class TextRuleSweep : public ::testing::TestWithParam<std::size_t> {};

// Checks the text by reading it back piece by piece rather than by building an expected string, so
// a mistake in the renderer is not repeated in the expectation. The failure message carries the
// value, the text and the rule that was broken.
TEST_P(TextRuleSweep, FlagSetTextObeysTheRule) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>()) {
            ASSERT_TRUE(kgc_test::obeysFlagSetRule<E>(bits, toString<E>(bits)));
        }
    });
}

// Builds the expected text from the member table: the name of the first member with that value,
// else printf's hex. A mismatch shows both strings.
TEST_P(TextRuleSweep, SingleValueTextIsTheFirstEqualMemberOrHex) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>()) {
            const auto value = static_cast<E>(bits);
            ASSERT_EQ(toString(value), kgc_test::expectedSingleValueText(value))
                << typeName<E>() << " single value " << printfHex(bits);
        }
    });
}

// Runs the same values through obeysSingleValueRule, which compares in place and uses classicHex
// in place of printf. Sweeping both ways keeps the two checkers in agreement.
TEST_P(TextRuleSweep, SingleValueTextObeysTheRule) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>()) {
            const auto value = static_cast<E>(bits);
            ASSERT_TRUE(kgc_test::obeysSingleValueRule(value, toString(value)))
                << typeName<E>() << " " << printfHex(bits);
        }
    });
}

// Makes one test per type for each TEST_P above and names it after the type, so a failure shows
// which type broke.
INSTANTIATE_TEST_SUITE_P(EveryType, TextRuleSweep, ::testing::ValuesIn(kgc_test::everyTypeIndex()),
                         kgc_test::typeNameOf);

// The checker itself: its hex is printf's, and it refuses each kind of wrong text.
TEST(FlagSetRuleChecker, WritesPrintfsHex) {
    for (const unsigned long long bits : {0ULL, 1ULL, 0xfULL, 0x10ULL, 0x8810000ULL, 0xffffffffULL, ~0ULL,
                                          0xffff000000000000ULL, 0x8000000000000000ULL}) {
        // classicHex fills the buffer from the end and returns a view into it with no terminator,
        // so the buffer must outlive the comparison. The longest result, 0x and 16 digits, takes
        // 18 of the 20 characters.
        char buffer[20];
        EXPECT_EQ(kgc_test::classicHex(bits, buffer), printfHex(bits));
    }
}

TEST(FlagSetRuleChecker, RefusesEachKindOfWrongText) {
    // The correct text is accepted first. Without this, a checker that refused everything would
    // pass the table below.
    EXPECT_EQ(
        kgc_test::flagSetRuleViolation<Transform>(0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x8 (0xf)"), "");
    // Most rows change one thing in a correct text. Leaving out ROT_270 still gives the right
    // leftover, since the other names already cover 7, so that row is caught by the count: 4
    // listed against 5 that qualify. With the leftover missing, the names are all right, and it is
    // the final comparison of 0xf with the covered 7 that refuses the text.
    const struct {
        int bits;
        std::string_view text;
    } wrong[] = {
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x8 (0xe)"},  // wrong echo
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x8 0xf)"},   // malformed echo
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | 0x8 (0xf)"},            // a qualifying member left out
        {0xf, "FLIP_V | FLIP_H | ROT_90 | ROT_180 | ROT_270 | 0x8 (0xf)"},  // out of order
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x9 (0xf)"},  // wrong leftover
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 (0xf)"},        // leftover missing
        {0x7, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x0 (0x7)"},  // leftover where none belongs
        {0x7, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 |  (0x7)"},     // stray separator
        {0x7, " | FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 (0x7)"},     // leading separator
        {0x3, "FLIP_H | FLIP_V | ROT_180 | ROT_90 (0x3)"},                  // a member whose bits are not set
        {0xf, "FLIP_H | FLIP_V | ROT_90 | ROT_180 | 0x8 | ROT_270 (0xf)"},  // a piece after the leftover
        {0x1, "FLIP_X (0x1)"},                                              // unknown name
    };
    for (const auto& c : wrong) {
        // An empty result means that the text obeys the rule. Any non-empty reason passes here, so
        // the wording of the messages is not pinned.
        EXPECT_NE(kgc_test::flagSetRuleViolation<Transform>(c.bits, c.text), "") << c.text;
    }
}

// The comparison is exact: a longer name, an upper-case prefix and a padded digit are each
// refused, although the last two denote the right number. The accepted texts at the start and the
// end show that the rule can also say yes, for a name and for hex.
TEST(SingleValueRuleChecker, RefusesEachKindOfWrongText) {
    EXPECT_TRUE(kgc_test::obeysSingleValueRule(Dataspace::DCI_P3_LINEAR, "DCI_P3_LINEAR"));
    EXPECT_FALSE(kgc_test::obeysSingleValueRule(Dataspace::DCI_P3_LINEAR, "DISPLAY_P3_LINEAR"));  // a later alias
    EXPECT_FALSE(kgc_test::obeysSingleValueRule(Dataspace::V0_SRGB, "V0_SRGBx"));
    EXPECT_FALSE(kgc_test::obeysSingleValueRule(static_cast<Transform>(8), "0X8"));
    EXPECT_FALSE(kgc_test::obeysSingleValueRule(static_cast<Transform>(8), "0x08"));
    EXPECT_FALSE(kgc_test::obeysSingleValueRule(Transform::FLIP_H, "0x1"));  // a member's value in hex
    EXPECT_TRUE(kgc_test::obeysSingleValueRule(static_cast<Transform>(8), "0x8"));
}

}  // namespace
