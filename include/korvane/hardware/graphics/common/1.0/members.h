// The members of each enumeration, in declaration order, as constant-expression tables.
//
// These are the tables that the library's own renderer walks, so what they list is exactly what the
// texts are made of. Each entry is the member's identifier as text and its value.
//
//   using namespace korvane::hardware::graphics::common::V1_0;
//   for (const auto& member : members<Transform>()) {
//       std::cout << member.name << " = " << static_cast<int>(member.value) << '\n';
//   }
//   static_assert(members<Hdr>()[0].name == "DOLBY_VISION");
//   static_assert(typeName<BufferUsage>() == "BufferUsage");
//   static_assert(nameOf(Dataspace::DISPLAY_P3_LINEAR) == "DCI_P3_LINEAR");  // the first of two aliases
//   forEachType([](auto tag) { using E = typename decltype(tag)::type; /* ... */ });
//   withTypeAt(3, [](auto tag) { /* E is Dataspace, the fourth of the package's types */ });
//
// Everything here is header-only and adds nothing to the shared object's exported symbols.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_MEMBERS_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_MEMBERS_H

#include <korvane/hardware/graphics/common/1.0/export.h>

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>

#include <korvane/hardware/graphics/common/1.0/types.h>

namespace korvane::hardware::graphics::common::V1_0 {

// One member of enumeration E: its identifier and its value.
template <typename E>
struct Member {
    std::string_view name;
    E value;
};

// How a value of an enumeration is read: as a code that one member names (PixelFormat, say), or as
// a set of flags, fields and masks whose members combine (BufferUsage, Transform, Dataspace).
enum class ValueKind { Codes, BitSet };

// The name, the kind and the members of an enumeration: specialised for each of the package's enumerations,
// and not defined for any other type.
template <typename E>
struct EnumInfo;

#define KORVANE_GFX_V1_0_COUNT_MEMBER(name, value) +1
#define KORVANE_GFX_V1_0_MEMBER_ENTRY(name, value) Member<Type>{#name, Type::name},
#define KORVANE_GFX_V1_0_ENUM_INFO(Enum, LIST, KIND)                                              \
    template <>                                                                                   \
    struct EnumInfo<Enum> {                                                                       \
        using Type = Enum;                                                                        \
        static constexpr std::string_view name = #Enum;                                           \
        static constexpr ValueKind kind = ValueKind::KIND;                                        \
        static constexpr std::array<Member<Enum>, 0 LIST(KORVANE_GFX_V1_0_COUNT_MEMBER)> members{ \
            {LIST(KORVANE_GFX_V1_0_MEMBER_ENTRY)}};                                               \
    };

KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_ENUM_INFO)

#undef KORVANE_GFX_V1_0_ENUM_INFO
#undef KORVANE_GFX_V1_0_MEMBER_ENTRY
#undef KORVANE_GFX_V1_0_COUNT_MEMBER

// The members of E in declaration order (aliases and zero-valued members included).
template <typename E>
constexpr const auto& members() noexcept {
    return EnumInfo<E>::members;
}

// The single-value name of `value`: the first member declared with that value, or an empty view
// when no member has it. No string is built: `static_assert(nameOf(Hdr::HLG) == "HLG")`.
template <typename E>
[[nodiscard]] constexpr std::string_view nameOf(E value) noexcept {
    for (const auto& member : members<E>()) {
        if (member.value == value) return member.name;
    }
    return {};
}

// How a value of E is read: ValueKind::Codes or ValueKind::BitSet.
template <typename E>
constexpr ValueKind valueKind() noexcept {
    return EnumInfo<E>::kind;
}

// The name of the enumeration E itself, such as "Dataspace".
template <typename E>
constexpr std::string_view typeName() noexcept {
    return EnumInfo<E>::name;
}

// Carries a type as a value, for generic lambdas: `[](auto tag) { using E = typename decltype(tag)::type; }`.
template <typename E>
struct Tag {
    using type = E;
};

namespace internal {
template <typename... E, typename F>
constexpr void forEach(TypeList<E...>, F& f) {
    (f(Tag<E>{}), ...);
}
}  // namespace internal

// Calls f(Tag<E>{}) for each enumeration E of `Types`, in the order of the package's listing.
template <typename F>
constexpr void forEachType(F&& f) {
    internal::forEach(Types{}, f);
}

// Calls f(Tag<E>{}) for the enumeration E at `index` of `Types`, for a type chosen at run time (by
// a command-line argument, say); does nothing for an index past the end.
template <typename F>
constexpr void withTypeAt(std::size_t index, F&& f) {
    std::size_t at = 0;
    forEachType([&](auto tag) {
        if (at++ == index) f(tag);
    });
}

}  // namespace korvane::hardware::graphics::common::V1_0

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_MEMBERS_H
