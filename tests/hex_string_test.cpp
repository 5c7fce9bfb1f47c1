/*
 * Pins the hex text of integers, first with fixed cases and then against printf over random
 * values, which makes toHexString a reference for the buffer-writing form tested last. The rules
 * under test are that the digits show the bits at the argument's own width, that negative values
 * appear in two's complement, and that zero never gets a prefix.
 */
#include <korvane/hardware/details/to_hex_string.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

using korvane::hardware::details::toHexString;

// Zero stays "0" even when a prefix is asked for, as printf's %#x has it. The two limits of int
// sit on either side of the sign bit.
TEST(ToHexString, SignedThirtyTwoBitIsTheTwosComplementPattern) {
    const struct {
        int value;
        bool prefix;
        const char* expected;
    } cases[] = {
        {0, true, "0"},
        {10, true, "0xa"},
        {255, true, "0xff"},
        {-1, true, "0xffffffff"},
        {std::numeric_limits<int>::min(), true, "0x80000000"},
        {std::numeric_limits<int>::max(), true, "0x7fffffff"},
        {0x12345678, true, "0x12345678"},
        {255, false, "ff"},
        {0, false, "0"},
        {-1, false, "ffffffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHexString(c.value, c.prefix), c.expected) << c.value << " prefix " << c.prefix;
    }
}

// A conversion that passed through 32 bits would turn 0x100000000 into "0" and lose every digit of
// 0xffff000000000000 that matters.
TEST(ToHexString, UnsignedSixtyFourBitKeepsTheHighWord) {
    const struct {
        unsigned long long value;
        bool prefix;
        const char* expected;
    } cases[] = {
        {0, true, "0"},
        {0xffff000000000000ULL, true, "0xffff000000000000"},
        {~0ULL, true, "0xffffffffffffffff"},
        {0x100000000ULL, true, "0x100000000"},
        {0xabcULL, false, "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toHexString(c.value, c.prefix), c.expected) << c.value << " prefix " << c.prefix;
    }
}

TEST(ToHexString, PrefixDefaultsToOn) {
    EXPECT_EQ(toHexString(255), "0xff");
    EXPECT_EQ(toHexString(0xffULL), "0xff");
}

TEST(ToHexString, OtherIntegralTypesUseTheirOwnWidth) {
    // Widening to int before taking the bits would extend the sign and give 0xffffffff here.
    EXPECT_EQ(toHexString(static_cast<short>(-1)), "0xffff");
    EXPECT_EQ(toHexString(static_cast<signed char>(-2)), "0xfe");
    EXPECT_EQ(toHexString(static_cast<unsigned char>(0x7f)), "0x7f");
    EXPECT_EQ(toHexString(std::int64_t{-1}), "0xffffffffffffffff");
    EXPECT_EQ(toHexString(true), "0x1");
}

// Against printf's alternate form, the classic definition of the text, over seeded random values.
TEST(ToHexString, MatchesPrintfAlternateFormOnRandomValues) {
    // The fixed seed makes every run test the same values, so a failure can be repeated.
    std::mt19937_64 random(20261220);
    char buffer[32];
    for (int i = 0; i < 20000; ++i) {
        // The shift of 0 to 63 bits spreads the values over all lengths; unshifted, nearly all
        // would have 15 or 16 digits. Large shifts also produce zero, which covers the case
        // without a prefix.
        const unsigned long long wide = random() >> (random() % 64);
        const auto narrow = static_cast<unsigned>(wide);
        std::snprintf(buffer, sizeof buffer, "%#llx", wide);
        ASSERT_EQ(toHexString(wide, true), buffer);
        std::snprintf(buffer, sizeof buffer, "%llx", wide);
        ASSERT_EQ(toHexString(wide, false), buffer);
        std::snprintf(buffer, sizeof buffer, "%#x", narrow);
        // Going back to int makes values with the top bit set negative, and their digits must
        // still match those of the unsigned value.
        ASSERT_EQ(toHexString(static_cast<int>(narrow), true), buffer);
        std::snprintf(buffer, sizeof buffer, "%x", narrow);
        ASSERT_EQ(toHexString(static_cast<int>(narrow), false), buffer);
    }
}

// The buffer form writes toHexString's text, and kHexTextSize is room for the longest of each width.
TEST(WriteHexText, IsToHexStringWithoutAString) {
    using korvane::hardware::details::kHexTextSize;
    using korvane::hardware::details::writeHexText;
    // Two characters of prefix plus two digits per byte: 2 + 8 for int, 2 + 16 for unsigned long
    // long, 2 + 4 for short. No room is counted for a terminator.
    static_assert(kHexTextSize<int> == 10 && kHexTextSize<unsigned long long> == 18 && kHexTextSize<short> == 6);
    char text[kHexTextSize<unsigned long long>];
    // writeHexText returns the end of what it wrote, and the string is built from that range. The
    // buffer is sized for the widest type, so narrower values can share it.
    const auto written = [&](auto value, bool prefix) { return std::string(text, writeHexText(text, value, prefix)); };
    for (const unsigned long long value : {0ULL, 1ULL, 0xffULL, 0x8000000000000000ULL, ~0ULL}) {
        EXPECT_EQ(written(value, true), toHexString(value, true));
        EXPECT_EQ(written(value, false), toHexString(value, false));
    }
    // The smallest int is written as a subtraction because the literal 0x80000000 would be
    // unsigned.
    for (const int value : {0, -1, 0x7fffffff, -0x7fffffff - 1}) EXPECT_EQ(written(value, true), toHexString(value));
    // All 64 bits set fills the buffer to its last character, so the size is exact and not merely
    // sufficient.
    EXPECT_EQ(written(std::int64_t{-1}, true).size(), kHexTextSize<std::int64_t>);
}

}  // namespace
