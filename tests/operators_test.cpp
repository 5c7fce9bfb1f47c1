/*
 * Checks that | and & on the enumerations give plain integers that can be passed straight to
 * toString<T> as a flag set, and that << writes a value's single-value text. The result types are
 * fixed at compile time, the values and texts at run time.
 */
#include <korvane/hardware/graphics/common/1.0/operators.h>

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

namespace {

using namespace korvane::hardware::graphics::common::V1_0;

// The result is the enumeration's integer type, not the enumeration, since a combination need not
// be a member.
static_assert(std::is_same_v<decltype(BufferUsage::GPU_TEXTURE | BufferUsage::CPU_READ_OFTEN), unsigned long long>);
static_assert(std::is_same_v<decltype(Transform::FLIP_H | Transform::FLIP_V), int>);
static_assert((Transform::FLIP_H | Transform::FLIP_V) == static_cast<int>(Transform::ROT_180));
static_assert((Transform::ROT_270 & Transform::ROT_90) == 4);

TEST(Operators, CombineMembersIntoTheFlagSetArgument) {
    // CPU_READ_RARELY is listed although it was not combined, because its bits are contained in
    // those of CPU_READ_OFTEN.
    EXPECT_EQ(toString<BufferUsage>(BufferUsage::GPU_TEXTURE | BufferUsage::CPU_READ_OFTEN),
              "CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER | GPU_TEXTURE (0x103)");
    // The second | has an integer on its left, so chaining needs the mixed overloads as well as
    // the one for two members.
    const auto usage = BufferUsage::GPU_TEXTURE | BufferUsage::GPU_RENDER_TARGET | BufferUsage::VENDOR_MASK_HI;
    EXPECT_EQ(usage, 0xffff000000000300ULL);
    EXPECT_EQ(usage & BufferUsage::VENDOR_MASK_HI, 0xffff000000000000ULL);
    EXPECT_EQ(BufferUsage::CPU_READ_MASK & 0x12ULL, 0x2ULL);
    EXPECT_EQ(toString<Dataspace>(Dataspace::STANDARD_BT709 | Dataspace::TRANSFER_SRGB | Dataspace::RANGE_FULL),
              toString<Dataspace>(static_cast<int>(Dataspace::V0_SRGB)));
    // The top bit of a 32-bit type survives as a negative int.
    EXPECT_EQ(static_cast<Dataspace>(0x40000000) | static_cast<Dataspace>(static_cast<int>(0x80000000)),
              static_cast<int>(0xc0000000));
}

TEST(Operators, StreamingWritesTheSingleValueText) {
    std::ostringstream out;
    // 5 matches no Transform member and prints as hex, and CPU_WRITE_NEVER prints under the name
    // of the earlier member that shares its zero value.
    out << Dataspace::V0_SRGB << ' ' << static_cast<Transform>(5) << ' ' << BufferUsage::CPU_WRITE_NEVER << ' '
        << Hdr::HLG;
    EXPECT_EQ(out.str(), "V0_SRGB 0x5 CPU_READ_NEVER HLG");
}

}  // namespace
