// Bitwise operators and stream output for the seven enumerations.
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

#include <ostream>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/types.h>

namespace korvane::hardware::graphics::common::V1_0 {

namespace operators_detail {
template <typename E>
struct IsGraphicsEnum
    : std::disjunction<std::is_same<E, PixelFormat>, std::is_same<E, BufferUsage>, std::is_same<E, Transform>,
                       std::is_same<E, Dataspace>, std::is_same<E, ColorMode>, std::is_same<E, ColorTransform>,
                       std::is_same<E, Hdr>> {};

template <typename E, typename R = std::underlying_type_t<E>>
using IfGraphicsEnum = std::enable_if_t<IsGraphicsEnum<E>::value, R>;

template <typename E>
constexpr auto bitsOf(E value) {
    return static_cast<std::make_unsigned_t<std::underlying_type_t<E>>>(value);
}
template <typename E>
constexpr auto bitsOf(std::underlying_type_t<E> value) {
    return static_cast<std::make_unsigned_t<std::underlying_type_t<E>>>(value);
}
}  // namespace operators_detail

// Each operator takes two members, or a member and a bit set on either side.
#define KORVANE_GFX_V1_0_BITWISE_OPERATOR(op)                                                                         \
    template <typename E>                                                                                             \
    constexpr operators_detail::IfGraphicsEnum<E> operator op(E a, E b) {                                             \
        return static_cast<std::underlying_type_t<E>>(operators_detail::bitsOf(a) op operators_detail::bitsOf(b));    \
    }                                                                                                                 \
    template <typename E>                                                                                             \
    constexpr operators_detail::IfGraphicsEnum<E> operator op(std::underlying_type_t<E> a, E b) {                     \
        return static_cast<std::underlying_type_t<E>>(operators_detail::bitsOf<E>(a) op operators_detail::bitsOf(b)); \
    }                                                                                                                 \
    template <typename E>                                                                                             \
    constexpr operators_detail::IfGraphicsEnum<E> operator op(E a, std::underlying_type_t<E> b) {                     \
        return static_cast<std::underlying_type_t<E>>(operators_detail::bitsOf(a) op operators_detail::bitsOf<E>(b)); \
    }

KORVANE_GFX_V1_0_BITWISE_OPERATOR(|)
KORVANE_GFX_V1_0_BITWISE_OPERATOR(&)

#undef KORVANE_GFX_V1_0_BITWISE_OPERATOR

// Writes the single-value text of `value`.
template <typename E>
operators_detail::IfGraphicsEnum<E, std::ostream&> operator<<(std::ostream& out, E value) {
    return out << toString(value);
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_OPERATORS_H
