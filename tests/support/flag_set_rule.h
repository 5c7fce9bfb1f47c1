// An independent checker of the two text rules (stated at their declarations in types.h), used over
// sweeps of values. It reads a text back (pieces, separators, leftover, echo) rather than building
// one, and formats numbers with printf, so it shares no code path with the renderer.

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

using gfx::detail::UnsignedBits;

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

template <typename E>
std::string expectedSingleValueText(E value) {
    for (const auto& member : gfx::members<E>()) {
        if (member.value == value) return std::string(member.name);
    }
    return printfHex(static_cast<Bits<E>>(value));
}

inline std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + separator.size();
    }
}

// Checks `text` as the flag-set text of `bits`, piece by piece, against the member table.
template <typename E>
::testing::AssertionResult obeysFlagSetRule(Bits<E> bits, const std::string& text) {
    const auto set = static_cast<UnsignedBits<E>>(bits);
    const auto& members = gfx::members<E>();
    auto fail = [&] {
        return ::testing::AssertionFailure()
               << gfx::typeName<E>() << " flag set of " << printfHex(bits) << ": \"" << text << "\" ";
    };

    const std::string echo = " (" + printfHex(bits) + ")";
    if (text.size() < echo.size() || text.compare(text.size() - echo.size(), echo.size(), echo) != 0) {
        return fail() << "does not end with the echo \"" << echo << "\"";
    }
    const std::string body = text.substr(0, text.size() - echo.size());

    UnsignedBits<E> named = 0;
    std::size_t listedCount = 0;
    std::size_t nextIndex = 0;
    bool sawLeftover = false;
    if (!body.empty()) {
        for (const std::string& piece : split(body, " | ")) {
            if (piece.empty()) return fail() << "has an empty piece (stray separator)";
            if (sawLeftover) return fail() << "has a piece after the leftover: " << piece;
            if (piece.rfind("0x", 0) == 0) {
                sawLeftover = true;
                const UnsignedBits<E> leftover = static_cast<UnsignedBits<E>>(set & ~named);
                if (piece != printfHex(leftover) || leftover == 0) {
                    return fail() << "leftover " << piece << " should be " << printfHex(leftover);
                }
                continue;
            }
            std::size_t index = nextIndex;
            while (index < members.size() && members[index].name != piece) ++index;
            if (index == members.size()) return fail() << "lists " << piece << " out of order or unknown";
            const auto value = static_cast<UnsignedBits<E>>(members[index].value);
            if ((set & value) != value) return fail() << "lists " << piece << " whose bits are not all set";
            named = static_cast<UnsignedBits<E>>(named | value);
            ++listedCount;
            nextIndex = index + 1;
        }
    }

    std::size_t qualifying = 0;
    UnsignedBits<E> qualifyingBits = 0;
    for (const auto& member : members) {
        const auto value = static_cast<UnsignedBits<E>>(member.value);
        if ((set & value) == value) {
            ++qualifying;
            qualifyingBits = static_cast<UnsignedBits<E>>(qualifyingBits | value);
        }
    }
    if (listedCount != qualifying) {
        return fail() << "lists " << listedCount << " members, but " << qualifying << " qualify";
    }
    if (sawLeftover != (set != qualifyingBits)) return fail() << "leftover presence is wrong";
    return ::testing::AssertionSuccess();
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
