// Every text the command shows reads back, through encode's reader, to the bits it was made from:
// the library's flag-set text and the short view of the labels, over every member, pairs of them,
// every bit, a sample of 100,000 values per type, and every value of Transform's low 16 bits.
// No text of either form gives two codes of one field without its echo, so none is refused as one.

#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "fields.h"
#include "support/flag_set_rule.h"
#include "values.h"

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;

class ReadBack : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReadBack, TheFlagSetTextAndTheShortViewGiveTheirBits) {
    const std::size_t type = GetParam();
    kgc_test::withTypeAt(type, [type](auto tag) {
        using E = typename decltype(tag)::type;
        using U = gfx::UnsignedBits<E>;
        auto values = kgc_test::sweepValues<E>(50'000);
        if constexpr (std::is_same_v<E, gfx::Transform>) {
            for (U bits = 0; bits < 0x10000; ++bits) values.push_back(static_cast<gfx::Bits<E>>(bits));
        }
        for (const auto value : values) {
            const auto bits = static_cast<U>(value);
            for (const std::string& text : {gfx::toString<E>(value), gfxcommon::shortView(type, bits)}) {
                const gfxcommon::Reading reading = gfxcommon::readText(type, text);
                ASSERT_TRUE(reading.bits.has_value()) << text << ": " << reading.error;
                ASSERT_EQ(*reading.bits, static_cast<unsigned long long>(bits)) << text;
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(EveryType, ReadBack, ::testing::ValuesIn(kgc_test::everyTypeIndex()), kgc_test::typeNameOf);

}  // namespace
