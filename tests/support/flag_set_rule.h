// An independent checker of the two text rules (stated at their declarations in types.h), used over
// sweeps of values and, by the exhaustive test, over every 32-bit value. It reads a text back
// (pieces, separators, leftover, echo) rather than building one, and writes numbers its own way
// (held to printf's "%#llx"), so it shares no code path with the renderer.

#ifndef KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_FLAG_SET_RULE_H
#define KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_FLAG_SET_RULE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <korvane/hardware/graphics/common/1.0/members.h>

namespace kgc_test {

namespace gfx = korvane::hardware::graphics::common::V1_0;

using gfx::Bits;

using gfx::UnsignedBits;

// Value-parameterized suites over the package's types: the parameter is a type's index in
// gfx::Types, and the test is named after the type, so that CTest shows
// "EveryType/TextRuleSweep.FlagSetTextObeysTheRule/Dataspace".
inline std::vector<std::size_t> everyTypeIndex() {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < gfx::Types::size; ++i) indexes.push_back(i);
    return indexes;
}

using gfx::withTypeAt;

inline std::string typeNameOf(const ::testing::TestParamInfo<std::size_t>& info) {
    std::string name;
    withTypeAt(info.param, [&](auto tag) { name = gfx::typeName<typename decltype(tag)::type>(); });
    return name;
}

// "%#llx" of the value's bit pattern: the classic form of the library's hex text.
template <typename Integer>
std::string printfHex(Integer value) {
    char buffer[32];
    const auto bits = static_cast<unsigned long long>(static_cast<std::make_unsigned_t<Integer>>(value));
    std::snprintf(buffer, sizeof buffer, "%#llx", bits);
    return buffer;
}

// The classic "%#llx" form, written by hand so that a check costs no printf: the test of
// printfHex itself (TextRuleSweep) holds the two to the same characters.
inline std::string_view classicHex(unsigned long long bits, char (&buffer)[20]) {
    char* end = buffer + sizeof buffer;
    char* p = end;
    if (bits == 0) {
        *--p = '0';
        return {p, 1};
    }
    for (; bits != 0; bits >>= 4) *--p = "0123456789abcdef"[bits & 0xf];
    *--p = 'x';
    *--p = '0';
    return {p, static_cast<std::size_t>(end - p)};
}

template <typename E>
std::string expectedSingleValueText(E value) {
    for (const auto& member : gfx::members<E>()) {
        if (member.value == value) return std::string(member.name);
    }
    return printfHex(static_cast<Bits<E>>(value));
}

// Whether `text` is the single-value text of `value`: the first member with the value, or its hex.
template <typename E>
bool obeysSingleValueRule(E value, std::string_view text) {
    for (const auto& member : gfx::members<E>()) {
        if (member.value == value) return text == member.name;
    }
    char buffer[20];
    return text == classicHex(static_cast<UnsignedBits<E>>(value), buffer);
}

// Checks `text` as the flag-set text of `bits`, piece by piece, against the member table: the
// echo closes it; the pieces are members whose bits are all set, in declaration order, every such
// member listed; then the leftover, the bits no listed member covers, when there are any. Returns
// an empty view when the text obeys the rule, else what is wrong. Nothing is allocated on the way,
// so that a check costs about what reading the text does.
template <typename E>
std::string_view flagSetRuleViolation(Bits<E> bits, std::string_view text) {
    using U = UnsignedBits<E>;
    const auto set = static_cast<U>(bits);
    const auto& members = gfx::members<E>();
    char buffer[20];
    const std::string_view hex = classicHex(set, buffer);
    if (text.size() < hex.size() + 3 || text.substr(text.size() - hex.size() - 3, 2) != " (" ||
        text.substr(text.size() - hex.size() - 1, hex.size()) != hex || text.back() != ')') {
        return "does not end with the echo";
    }
    std::string_view body = text.substr(0, text.size() - hex.size() - 3);

    U named = 0;
    std::size_t listedCount = 0;
    std::size_t nextIndex = 0;
    bool sawLeftover = false;
    while (!body.empty()) {
        const std::size_t end = body.find(" | ");
        const std::string_view piece = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 3);
        if (piece.empty() || (end != std::string_view::npos && body.empty())) return "has an empty piece";
        if (sawLeftover) return "has a piece after the leftover";
        if (piece.substr(0, 2) == "0x") {
            sawLeftover = true;
            const auto leftover = static_cast<U>(set & ~named);
            char leftoverBuffer[20];
            if (leftover == 0 || piece != classicHex(leftover, leftoverBuffer)) return "has a wrong leftover";
            continue;
        }
        std::size_t index = nextIndex;
        while (index < members.size() && members[index].name != piece) ++index;
        if (index == members.size()) return "lists a member out of order, or an unknown one";
        const auto value = static_cast<U>(members[index].value);
        if ((set & value) != value) return "lists a member whose bits are not all set";
        named = static_cast<U>(named | value);
        ++listedCount;
        nextIndex = index + 1;
    }

    std::size_t qualifying = 0;
    U qualifyingBits = 0;
    for (const auto& member : members) {
        const auto value = static_cast<U>(member.value);
        if ((set & value) == value) {
            ++qualifying;
            qualifyingBits = static_cast<U>(qualifyingBits | value);
        }
    }
    if (listedCount != qualifying) return "does not list every member whose bits are all set";
    if (sawLeftover != (set != qualifyingBits)) return "has a leftover where none belongs, or lacks one";
    return {};
}

// The same check, with the value and the text in the failure message.
template <typename E>
::testing::AssertionResult obeysFlagSetRule(Bits<E> bits, const std::string& text) {
    const std::string_view violation = flagSetRuleViolation<E>(bits, text);
    if (violation.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << gfx::typeName<E>() << " flag set of " << printfHex(bits) << ": \"" << text
                                         << "\" " << violation;
}

// Values worth sweeping for E: 0, all ones, every member value, every single bit, every union of
// two members, and seeded random values (uniform, and unions of a few random members).
template <typename E>
std::vector<Bits<E>> sweepValues(std::size_t randomCount = 2000) {
    using U = UnsignedBits<E>;
    std::set<U> values{U{0}, static_cast<U>(~U{0})};
    const auto& members = gfx::members<E>();
    for (const auto& a : members) {
        values.insert(static_cast<U>(a.value));
        for (const auto& b : members) values.insert(static_cast<U>(static_cast<U>(a.value) | static_cast<U>(b.value)));
    }
    for (unsigned bit = 0; bit < sizeof(U) * 8; ++bit) values.insert(static_cast<U>(U{1} << bit));
    std::mt19937_64 random(0x6b6f7276616e65ULL);
    for (std::size_t i = 0; i < randomCount; ++i) {
        values.insert(static_cast<U>(random()));
        U unionOfMembers = 0;
        for (int k = 0; k < 3; ++k) {
            unionOfMembers = static_cast<U>(
                unionOfMembers | static_cast<U>(members[static_cast<std::size_t>(random() % members.size())].value));
        }
        values.insert(unionOfMembers);
    }
    std::vector<Bits<E>> result;
    for (U value : values) result.push_back(static_cast<Bits<E>>(value));
    return result;
}

}  // namespace kgc_test

#endif  // KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_FLAG_SET_RULE_H
