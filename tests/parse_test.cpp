#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using kgc_test::printfHex;

static_assert(parseValue<Transform>("ROT_180") == Transform::ROT_180);
static_assert(parseFlagSet<Transform>("FLIP_H | ROT_90 (0x5)") == 5);

TEST(ParseValue, NamesAndNumbers) {
    EXPECT_EQ(parseValue<Dataspace>("V0_SRGB"), Dataspace::V0_SRGB);
    EXPECT_EQ(parseValue<Dataspace>("DISPLAY_P3_LINEAR"), Dataspace::DCI_P3_LINEAR);  // an alias: same value
    EXPECT_EQ(parseValue<Dataspace>("  SRGB\n"), Dataspace::SRGB);
    EXPECT_EQ(parseValue<Transform>("0x5"), static_cast<Transform>(5));
    EXPECT_EQ(parseValue<Transform>("0"), static_cast<Transform>(0));
    EXPECT_EQ(parseValue<Transform>("0xffffffff"), static_cast<Transform>(-1));
    EXPECT_EQ(parseValue<BufferUsage>("0xFFFF000000000000"), BufferUsage::VENDOR_MASK_HI);
}

TEST(ParseValue, RejectsWhatNoTextContains) {
    for (const std::string_view text :
         {"", "rot_180", "ROT_18", "ROT_180|", "5", "0x", "0x5g", "-0x1", "0x100000000", "FLIP_H | FLIP_V"}) {
        EXPECT_EQ(parseValue<Transform>(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(parseValue<BufferUsage>("0x10000000000000000"), std::nullopt);
    EXPECT_EQ(parseValue<BufferUsage>("0x00000000000000000001"), static_cast<BufferUsage>(1));  // zeros do not count
}

TEST(ParseFlagSet, AcceptsTheTextsAndLooserSpellings) {
    const struct {
        std::string_view text;
        std::optional<int> expected;
    } cases[] = {
        {"FLIP_H | ROT_90 (0x5)", 5},
        {"FLIP_H|ROT_90", 5},
        {"  FLIP_H |ROT_90(0x5)  ", 5},
        {"ROT_90 | 0x8", 0xc},
        {"0x8 (0x8)", 8},
        {" (0)", 0},
        {"(0x7)", 7},
        {"FLIP_H | FLIP_H", 1},
        {"FLIP_H | FLIP_V | ROT_180 (0x3)", 3},
        {"FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8 (0xffffffff)", -1},
        // Malformed, unknown or disagreeing:
        {"", std::nullopt},
        {"()", std::nullopt},
        {"FLIP_H | ", std::nullopt},
        {"| FLIP_H", std::nullopt},
        {"FLIP_H || FLIP_V", std::nullopt},
        {"FLIP_X", std::nullopt},
        {"flip_h", std::nullopt},
        {"FLIP_H (0x2)", std::nullopt},
        {"FLIP_H (0x1", std::nullopt},
        {"FLIP_H 0x1)", std::nullopt},
        {"FLIP_H (0x1) (0x1)", std::nullopt},
        {"0x100000000", std::nullopt},
        {"0x1 (0x100000001)", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFlagSet<Transform>(c.text), c.expected) << '"' << c.text << '"';
}

class ParseRoundTrip : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ParseRoundTrip, BothTextsReadBackToTheirValue) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>()) {
            const auto value = static_cast<E>(bits);
            ASSERT_EQ(parseFlagSet<E>(toString<E>(bits)), bits)
                << typeName<E>() << " " << printfHex(bits) << ": " << toString<E>(bits);
            ASSERT_EQ(parseValue<E>(toString(value)), value) << typeName<E>() << " " << printfHex(bits);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(EveryType, ParseRoundTrip, ::testing::ValuesIn(kgc_test::everyTypeIndex()),
                         kgc_test::typeNameOf);

}  // namespace
