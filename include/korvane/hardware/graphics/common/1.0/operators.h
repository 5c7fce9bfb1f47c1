// Bitwise operators and stream output for the package's enumerations.
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   const auto usage = BufferUsage::GPU_TEXTURE | BufferUsage::CPU_READ_OFTEN;  // unsigned long long
//   toString<BufferUsage>(usage | BufferUsage::COMPOSER_OVERLAY);
//   std::cout << Dataspace::V0_SRGB;  // prints "V0_SRGB", the single-value text
//
// `|` and `&` take members (or a member and a plain bit set of the type's underlying integer) and
// give the underlying integer, the argument type of the flag-set texts. Header-only.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_OPERATORS_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_OPERATORS_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <ostream>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/types.h>

namespace korvane::hardware::graphics::common::V1_0 {

namespace internal {

template <typename E>
constexpr auto bitsOf(E value) {
    return static_cast<UnsignedBits<E>>(value);
}
template <typename E>
constexpr auto bitsOf(Bits<E> value) {
    return static_cast<UnsignedBits<E>>(value);
}
}  // namespace internal

// Each operator takes two members, or a member and a bit set on either side.
#define KORVANE_GFX_V1_0_BITWISE_OPERATOR(op)                                       \
    template <typename E>                                                           \
    constexpr internal::IfPackageEnum<E> operator op(E a, E b) {                    \
        return static_cast<Bits<E>>(internal::bitsOf(a) op internal::bitsOf(b));    \
    }                                                                               \
    template <typename E>                                                           \
    constexpr internal::IfPackageEnum<E> operator op(Bits<E> a, E b) {              \
        return static_cast<Bits<E>>(internal::bitsOf<E>(a) op internal::bitsOf(b)); \
    }                                                                               \
    template <typename E>                                                           \
    constexpr internal::IfPackageEnum<E> operator op(E a, Bits<E> b) {              \
        return static_cast<Bits<E>>(internal::bitsOf(a) op internal::bitsOf<E>(b)); \
    }

KORVANE_GFX_V1_0_BITWISE_OPERATOR(|)
KORVANE_GFX_V1_0_BITWISE_OPERATOR(&)

#undef KORVANE_GFX_V1_0_BITWISE_OPERATOR

// Writes the single-value text of `value`.
template <typename E>
internal::IfPackageEnum<E, std::ostream&> operator<<(std::ostream& out, E value) {
    return out << toString(value);
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_OPERATORS_H
