/*
 * Answers lookups from one table of the package's types, by index or by name. The table is built
 * on first use, in the order in which the library visits its types, so an index found by name
 * serves the other calls here. It decides whether a value prints as signed or unsigned decimal;
 * hex goes through a buffer sized by the library.
 */
#include "types.h"

#include <korvane/hardware/details/to_hex_string.h>

#include <array>
#include <cstdint>

#include "chars.h"

namespace gfxcommon {

namespace {

const std::array<TypeEntry, kTypeCount>& typeTable() {
    static const std::array<TypeEntry, kTypeCount> table = [] {
        std::array<TypeEntry, kTypeCount> entries{};
        std::size_t i = 0;
        gfx::forEachType([&](auto tag) {
            using E = typename decltype(tag)::type;
            entries[i++] = {gfx::typeName<E>(), sizeof(gfx::Bits<E>) == 8, gfx::valueKind<E>(),
                            gfx::members<E>().size()};
        });
        return entries;
    }();
    return table;
}

}  // namespace

const TypeEntry& typeAt(std::size_t index) {
    // The bounds check throws std::out_of_range for an index of kTypeCount or more, which
    // decimalText inherits.
    return typeTable().at(index);
}

std::optional<std::size_t> findType(std::string_view name) {
    const std::string wanted = normalizedName(name);
    if (wanted.empty()) return std::nullopt;
    for (std::size_t i = 0; i < kTypeCount; ++i) {
        if (normalizedName(typeTable()[i].name) == wanted) return i;
    }
    return std::nullopt;
}

std::string typeNames() {
    std::string names;
    for (const TypeEntry& entry : typeTable()) {
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return names;
}

std::string decimalText(std::size_t type, unsigned long long bits) {
    if (typeAt(type).is64Bit) return std::to_string(bits);
    // Narrowing to 32 bits comes first, then the sign: 0xffffffff becomes 4294967295 and prints as
    // -1.
    return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
}

void appendHex(std::string& out, unsigned long long bits) {
    char text[korvane::hardware::details::kHexTextSize<unsigned long long>];
    out.append(text, static_cast<std::size_t>(korvane::hardware::details::writeHexText(text, bits) - text));
}

}  // namespace gfxcommon
