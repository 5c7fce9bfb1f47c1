// The forms of text.h: the same characters as toString, put elsewhere; toChars's handling of a
// buffer that is too small; and the longest text's size, which sizes a buffer.

#include <korvane/hardware/graphics/common/1.0/text.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <system_error>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using kgc_test::printfHex;

// Every form, over the sweep of every type, against the exported function (itself checked against
// the rule by TextRuleSweep): appended after a prefix, written into a buffer, streamed.
class EveryForm : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryForm, GivesTheExportedTexts) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        char buffer[2048];
        for (const auto bits : kgc_test::sweepValues<E>(200)) {
            const auto value = static_cast<E>(bits);
            const std::string single = toString(value);
            const std::string flags = toString<E>(bits);
            const std::string where = std::string(typeName<E>()) + " " + printfHex(bits);

            std::string appended = "prefix:";
            appendTo(appended, value);
            appendTo<E>(appended, bits);
            ASSERT_EQ(appended, "prefix:" + single + flags) << where;
            // With spare capacity for any text.
            std::string roomy;
            roomy.reserve(4096);
            roomy = "prefix:";
            appendTo<E>(roomy, bits);
            appendTo(roomy, value);
            ASSERT_EQ(roomy, "prefix:" + flags + single) << where;

            const auto [singleEnd, singleError] = toChars(buffer, buffer + sizeof buffer, value);
            ASSERT_EQ(singleError, std::errc{}) << where;
            ASSERT_EQ(std::string(buffer, singleEnd), single) << where;
            const auto [flagsEnd, flagsError] = toChars<E>(buffer, buffer + sizeof buffer, bits);
            ASSERT_EQ(flagsError, std::errc{}) << where;
            ASSERT_EQ(std::string(buffer, flagsEnd), flags) << where;

            std::ostringstream stream;
            stream << flagSet<E>(bits);
            ASSERT_EQ(stream.str(), flags) << where;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(EveryType, EveryForm, ::testing::ValuesIn(kgc_test::everyTypeIndex()), kgc_test::typeNameOf);

// Exactly the text's length fits; one less is value_too_large, with the end of the buffer as the
// pointer (as std::to_chars reports it) and nothing written.
TEST(ToChars, ReportsABufferTooSmallAndWritesNothing) {
    const struct {
        std::string expected;
        std::to_chars_result (*write)(char*, char*);
    } cases[] = {
        {"V0_SRGB", [](char* first, char* last) { return toChars(first, last, Dataspace::V0_SRGB); }},
        {"0x5", [](char* first, char* last) { return toChars(first, last, static_cast<Transform>(5)); }},
        {"FLIP_H | ROT_90 (0x5)", [](char* first, char* last) { return toChars<Transform>(first, last, 5); }},
        {"FLIP_H | FLIP_V | ROT_180 (0x3)", [](char* first, char* last) { return toChars<Transform>(first, last, 3); }},
        {" (0)", [](char* first, char* last) { return toChars<Hdr>(first, last, 0); }},
    };
    for (const auto& c : cases) {
        std::string buffer(c.expected.size() + 1, '#');
        char* const first = buffer.data();
        const auto fits = c.write(first, first + c.expected.size());
        EXPECT_EQ(fits.ec, std::errc{}) << c.expected;
        EXPECT_EQ(fits.ptr, first + c.expected.size()) << c.expected;
        EXPECT_EQ(buffer, c.expected + "#");

        std::string untouched(c.expected.size(), '#');
        const auto tooSmall = c.write(untouched.data(), untouched.data() + untouched.size() - 1);
        EXPECT_EQ(tooSmall.ec, std::errc::value_too_large) << c.expected;
        EXPECT_EQ(tooSmall.ptr, untouched.data() + untouched.size() - 1) << c.expected;
        EXPECT_EQ(untouched, std::string(c.expected.size(), '#')) << c.expected;
    }
    char none[1];
    EXPECT_EQ(toChars<Dataspace>(none, none, 0).ec, std::errc::value_too_large);
}

// A buffer of kLongestTextSize holds every text, the all-bits one included, whose leftover takes a
// separator of its own (a size that counted one separator per member fell one short for Transform,
// whose all-bits text has a full-width leftover and is the longest possible).
TEST(LongestTextSize, CountsTheLeftoversSeparator) {
    EXPECT_EQ(toString<Transform>(-1).size(), kLongestTextSize<Transform>);
    forEachType([](auto tag) {
        using E = typename decltype(tag)::type;
        char buffer[kLongestTextSize<E>];
        for (const auto bits : kgc_test::sweepValues<E>(200)) {
            const std::string flags = toString<E>(bits);
            ASSERT_LE(flags.size(), kLongestTextSize<E>) << typeName<E>() << " " << printfHex(bits);
            const auto written = toChars<E>(buffer, buffer + sizeof buffer, bits);
            ASSERT_EQ(written.ec, std::errc{}) << typeName<E>() << " " << printfHex(bits);
            ASSERT_EQ(std::string(buffer, written.ptr), flags);
        }
    });
}

// The bit-set forms accept what toString<T>(bits) accepts.
TEST(TextForms, AcceptEveryIntegerThatFits) {
    std::string out;
    appendTo<Transform>(out, std::uint32_t{5});
    appendTo<BufferUsage>(out, std::uint64_t{0x300});
    EXPECT_EQ(out, "FLIP_H | ROT_90 (0x5)CPU_READ_NEVER | CPU_WRITE_NEVER | GPU_TEXTURE | GPU_RENDER_TARGET (0x300)");
    std::ostringstream stream;
    stream << flagSet<Hdr>(3u) << ' ' << flagSet<BufferUsage>(0x4ULL);
    EXPECT_EQ(stream.str(), "DOLBY_VISION | HDR10 | HLG (0x3) CPU_READ_NEVER | CPU_WRITE_NEVER | 0x4 (0x4)");
}

}  // namespace
