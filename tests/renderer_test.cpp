// The renderer on a table wider than any of the package's: a later version that extends a type past
// 64 members (one word of member set) must not need a new renderer.

#include "render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "support/flag_set_rule.h"

namespace wide {

enum class Wide : unsigned long long {};

struct Names {
    char text[100][4];
};

constexpr Names makeNames() {
    Names names{};
    for (std::size_t i = 0; i < 100; ++i) {
        names.text[i][0] = 'M';
        names.text[i][1] = static_cast<char>('0' + i / 10);
        names.text[i][2] = static_cast<char>('0' + i % 10);
    }
    return names;
}

inline constexpr Names kNames = makeNames();

// A zero-valued member, the 64 single bits, overlapping pairs of bits, members whose two bits lie 15
// apart, and an alias last: windows of many members, and members that are segments of their own.
constexpr std::array<korvane::hardware::graphics::common::V1_0::Member<Wide>, 100> makeMembers() {
    std::array<korvane::hardware::graphics::common::V1_0::Member<Wide>, 100> members{};
    for (std::size_t i = 0; i < members.size(); ++i) {
        unsigned long long value = 0;
        if (i >= 1 && i <= 64) value = 1ULL << (i - 1);
        if (i > 64) value = 3ULL << (2 * (i - 65) % 63);
        if (i >= 90 && i < 99) value = 0x8001ULL << (5 * (i - 90));
        if (i == 99) value = 1ULL << 4;
        members[i] = {std::string_view(kNames.text[i], 3), static_cast<Wide>(value)};
    }
    return members;
}

}  // namespace wide

template <>
struct korvane::hardware::graphics::common::V1_0::EnumInfo<wide::Wide> {
    using Type = wide::Wide;
    static constexpr std::string_view name = "Wide";
    static constexpr auto members = wide::makeMembers();
};

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using wide::Wide;
using Info = gfx::EnumInfo<Wide>;

// Both kinds of segment are swept: windows, and members of their own.
constexpr bool hasBothKindsOfSegment() {
    using Table = gfx::internal::CompiledTable<Info>;
    bool window = false;
    bool own = false;
    for (const auto width : gfx::internal::kTable<Info>.segmentWidth) {
        window = window || width != Table::kNoWindow;
        own = own || width == Table::kNoWindow;
    }
    return window && own;
}
static_assert(hasBothKindsOfSegment());

std::string flagSetText(unsigned long long bits) {
    return gfx::internal::withFlagSetText<Info>(
        bits, [](const char* text, std::size_t size) { return std::string(text, size); });
}

std::string singleValueText(Wide value) {
    return gfx::internal::withSingleValueText<Info>(
        value, [](const char* text, std::size_t size) { return std::string(text, size); });
}

TEST(WideTableRenderer, FlagSetTextsOfAHundredMembersObeyTheRule) {
    for (const auto bits : kgc_test::sweepValues<Wide>(500)) {
        ASSERT_TRUE(kgc_test::obeysFlagSetRule<Wide>(bits, flagSetText(bits)));
    }
    EXPECT_EQ(flagSetText(0), "M00 (0)");
    EXPECT_EQ(flagSetText(0x10), "M00 | M05 | M99 (0x10)");
}

TEST(WideTableRenderer, SingleValueTextsOfAHundredMembers) {
    for (const auto bits : kgc_test::sweepValues<Wide>(500)) {
        const auto value = static_cast<Wide>(bits);
        ASSERT_EQ(singleValueText(value), kgc_test::expectedSingleValueText(value)) << kgc_test::printfHex(bits);
    }
}

}  // namespace
