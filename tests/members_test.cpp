/*
 * Checks the member tables behind the texts: at compile time by index and name, at run time
 * against a golden file, and through properties such as shared values, spelling and how combined
 * members are composed. Declaration order matters throughout, because when several members share a
 * value the first one supplies the name. The last test ties nameOf to toString over a sweep of
 * values, run once per type.
 */
#include <korvane/hardware/graphics/common/1.0/members.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;

// The tables are usable in constant expressions.
static_assert(members<Hdr>()[0].name == "DOLBY_VISION" && members<Hdr>()[0].value == Hdr::DOLBY_VISION);
// A fixed index deep in the table also pins the order: a member inserted or dropped before it
// fails the build.
static_assert(members<Dataspace>()[49].name == "DISPLAY_P3_LINEAR");
static_assert(typeName<BufferUsage>() == "BufferUsage");

// nameOf is the single-value rule without a string: the first member with the value, or nothing.
static_assert(nameOf(Hdr::HLG) == "HLG");
// Both members have the same value and DCI_P3_LINEAR is declared first, so asking for the later
// one yields the earlier name.
static_assert(nameOf(Dataspace::DISPLAY_P3_LINEAR) == "DCI_P3_LINEAR");
static_assert(nameOf(BufferUsage::CPU_WRITE_NEVER) == "CPU_READ_NEVER");
// 5 combines FLIP_H and ROT_90 and equals no single member. nameOf reports that with an empty name
// and leaves the hex fallback to toString.
static_assert(nameOf(static_cast<Transform>(5)).empty());

// Zero-valued members deserve their own check because they have no bits to miss: CPU_READ_NEVER
// appears in the flag set text of 0x300 although nothing in the value asks for it.
template <typename E>
std::vector<std::string> zeroValuedMembers() {
    std::vector<std::string> names;
    for (const auto& member : members<E>()) {
        if (static_cast<std::underlying_type_t<E>>(member.value) == 0) names.emplace_back(member.name);
    }
    return names;
}

// Members that share a value with an earlier member, as "LATER=EARLIER".
template <typename E>
std::vector<std::string> aliases() {
    std::vector<std::string> found;
    const auto& all = members<E>();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Looking only at earlier members and stopping at the first match gives each alias one
        // entry, naming the member whose name wins. The three zero-valued *_UNSPECIFIED members of
        // Dataspace therefore all pair with UNKNOWN, not with each other.
        for (std::size_t j = 0; j < i; ++j) {
            if (all[i].value == all[j].value) {
                found.push_back(std::string(all[i].name) + "=" + std::string(all[j].name));
                break;
            }
        }
    }
    return found;
}

using Names = std::vector<std::string>;

// The compiled tables, in the golden file's form: "Type NAME value" per member, in declaration order.
std::vector<std::string> compiledTableLines() {
    std::vector<std::string> lines;
    forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto& member : members<E>()) {
            const auto bits = static_cast<Bits<E>>(member.value);
            // Zero is spelled out as a bare "0", and other values go through printfHex at the
            // type's own width. The golden file must use the same spelling, as lines are compared
            // as text.
            lines.push_back(std::string(typeName<E>()) + " " + std::string(member.name) + " " +
                            (bits == 0 ? std::string("0") : kgc_test::printfHex(bits)));
        }
    });
    return lines;
}

std::vector<std::string> goldenTableLines() {
    // A file that cannot be opened raises no error here: getline fails at once and the result is
    // empty, which the caller has to test for.
    std::ifstream file(KGC_GOLDEN_MEMBERS);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        // Blank lines and lines starting with # are left out, so the member numbers in failure
        // messages count entries, not lines of the file.
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// A revalued, added, dropped, renamed or reordered member (or type) fails here on every build and
// configuration, whether or not the ABI tools are installed.
TEST(Members, MatchTheReviewedGoldenTable) {
    const auto golden = goldenTableLines();
    ASSERT_FALSE(golden.empty()) << "cannot read " << KGC_GOLDEN_MEMBERS;
    const auto compiled = compiledTableLines();
    // Running to the longer of the two lengths catches extra entries at either end, which then
    // face "(nothing)".
    for (std::size_t i = 0; i < std::max(golden.size(), compiled.size()); ++i) {
        const std::string want = i < golden.size() ? golden[i] : "(nothing)";
        const std::string have = i < compiled.size() ? compiled[i] : "(nothing)";
        // Stops at the first difference, since one inserted or dropped member shifts all the later
        // lines and would make each of them fail too.
        ASSERT_EQ(have, want) << "member " << i + 1 << " differs from " << KGC_GOLDEN_MEMBERS
                              << "; update the file only for a reviewed change of interface";
    }
}

TEST(Members, ZeroValuedMembersAndAliasesPerType) {
    EXPECT_EQ(zeroValuedMembers<PixelFormat>(), Names{});
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(zeroValuedMembers<BufferUsage>(), (Names{"CPU_READ_NEVER", "CPU_WRITE_NEVER"}));
    EXPECT_EQ(zeroValuedMembers<Transform>(), Names{});
    EXPECT_EQ(zeroValuedMembers<Dataspace>(),
              (Names{"UNKNOWN", "STANDARD_UNSPECIFIED", "TRANSFER_UNSPECIFIED", "RANGE_UNSPECIFIED"}));
    EXPECT_EQ(zeroValuedMembers<ColorMode>(), Names{"NATIVE"});
    EXPECT_EQ(zeroValuedMembers<ColorTransform>(), Names{"IDENTITY"});
    EXPECT_EQ(zeroValuedMembers<Hdr>(), Names{});

    EXPECT_EQ(aliases<PixelFormat>(), Names{});
    EXPECT_EQ(aliases<BufferUsage>(), Names{"CPU_WRITE_NEVER=CPU_READ_NEVER"});
    EXPECT_EQ(aliases<Transform>(), Names{});
    EXPECT_EQ(aliases<Dataspace>(), (Names{"STANDARD_UNSPECIFIED=UNKNOWN", "TRANSFER_UNSPECIFIED=UNKNOWN",
                                           "RANGE_UNSPECIFIED=UNKNOWN", "DISPLAY_P3_LINEAR=DCI_P3_LINEAR"}));
    EXPECT_EQ(aliases<ColorMode>(), Names{});
    EXPECT_EQ(aliases<ColorTransform>(), Names{});
    EXPECT_EQ(aliases<Hdr>(), Names{});
}

// The compiler already guarantees that names are unique, non-empty identifiers; what it does not
// check is the package's convention of upper case, digits and underscores.
TEST(Members, NamesAreUpperCase) {
    forEachType([](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto& member : members<E>()) {
            // The first character must be a letter, a stricter rule than for the rest of the name.
            // The cast to unsigned char is required because isupper and isdigit are undefined for
            // negative char values.
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(member.name[0]))) << member.name;
            for (const char c : member.name) {
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c)) ||
                            std::isdigit(static_cast<unsigned char>(c)) || c == '_')
                    << typeName<E>() << "::" << member.name;
            }
        }
    });
}

TEST(Members, DataspaceCombinationsAreTheirFieldsOred) {
    const auto bits = [](Dataspace d) { return static_cast<int>(d); };
    // A combined Dataspace is one standard, one transfer and one range, each in its own bit field,
    // so OR-ing the three fields must rebuild it exactly.
    EXPECT_EQ(bits(Dataspace::V0_SRGB),
              bits(Dataspace::STANDARD_BT709) | bits(Dataspace::TRANSFER_SRGB) | bits(Dataspace::RANGE_FULL));
    EXPECT_EQ(bits(Dataspace::V0_BT601_525), bits(Dataspace::STANDARD_BT601_525) |
                                                 bits(Dataspace::TRANSFER_SMPTE_170M) | bits(Dataspace::RANGE_LIMITED));
    EXPECT_EQ(bits(Dataspace::BT2020_PQ),
              bits(Dataspace::STANDARD_BT2020) | bits(Dataspace::TRANSFER_ST2084) | bits(Dataspace::RANGE_FULL));
    // The SHIFT members hold bit positions rather than colour values. Each mask is a run of ones
    // moved to that position: 63 for six bits of standard, 31 for five of transfer, 7 for three of
    // range.
    EXPECT_EQ(bits(Dataspace::STANDARD_MASK), 63 << bits(Dataspace::STANDARD_SHIFT));
    EXPECT_EQ(bits(Dataspace::TRANSFER_MASK), 31 << bits(Dataspace::TRANSFER_SHIFT));
    EXPECT_EQ(bits(Dataspace::RANGE_MASK), 7 << bits(Dataspace::RANGE_SHIFT));
    EXPECT_EQ(static_cast<int>(Transform::ROT_270), static_cast<int>(Transform::FLIP_H) |
                                                        static_cast<int>(Transform::FLIP_V) |
                                                        static_cast<int>(Transform::ROT_90));
}

class NameOf : public ::testing::TestWithParam<std::size_t> {};

TEST_P(NameOf, IsTheExportedSingleValueTextWhenAMemberHasTheValue) {
    withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        // The sweep contains values with and without a member, so both branches below are meant to
        // be reached.
        for (const auto bits : kgc_test::sweepValues<E>()) {
            const auto value = static_cast<E>(bits);
            const std::string exported = toString(value);
            const std::string_view name = nameOf(value);
            if (name.empty()) {
                // Without a member the exported text must be the hex form, compared with printf's
                // output rather than with the package's own conversion.
                ASSERT_EQ(exported, kgc_test::printfHex(bits)) << typeName<E>() << " " << exported;
            } else {
                ASSERT_EQ(name, exported) << typeName<E>() << " " << kgc_test::printfHex(bits);
            }
        }
    });
}

// Gives each type its own named test, so a failure shows at once which type it concerns.
INSTANTIATE_TEST_SUITE_P(EveryType, NameOf, ::testing::ValuesIn(kgc_test::everyTypeIndex()), kgc_test::typeNameOf);

}  // namespace
