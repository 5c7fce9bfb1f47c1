// The allocation-free forms of text.h, fmt.h and format.h, compiled once for the package's types
// into the companion archive, so that a consumer's compiler never sees the renderer.

#include <korvane/hardware/graphics/common/1.0/detail/integer_options.h>
#include <korvane/hardware/graphics/common/1.0/text.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "render.h"

namespace korvane::hardware::graphics::common::V1_0::internal {

namespace {

struct AppendTo {
    std::string& out;
    void operator()(const char* text, std::size_t size) const { out.append(text, size); }
};

struct CopyTo {
    char* first;
    char* last;
    std::to_chars_result operator()(const char* text, std::size_t size) const {
        if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
        std::memcpy(first, text, size);
        return {first + size, std::errc{}};
    }
    // A buffer with room for any text of the type is written in place, without a second copy.
    bool hasRoom(std::size_t size) const { return static_cast<std::size_t>(last - first) >= size; }
    template <typename Write>
    std::to_chars_result writeInRoom(std::size_t, Write&& write) const {
        return {write(first), std::errc{}};
    }
};

// A view of the text: of the tables, or of the caller's room, which lends itself to be written in.
struct ViewIn {
    char* room;
    std::string_view operator()(const char* text, std::size_t size) const { return {text, size}; }
    static bool hasRoom(std::size_t) { return true; }
    template <typename Write>
    std::string_view writeInRoom(std::size_t, Write&& write) const {
        return {room, static_cast<std::size_t>(write(room) - room)};
    }
};

}  // namespace

template <typename E>
void appendSingleValueText(std::string& out, E value) {
    withSingleValueText<EnumInfo<E>>(value, AppendTo{out});
}

template <typename E>
void appendFlagSetText(std::string& out, UnsignedBits<E> bits) {
    withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), AppendTo{out});
}

// The longest name of a member table.
template <typename Info>
constexpr std::size_t longestName() {
    std::size_t longest = 0;
    for (const auto& member : Info::members) longest = member.name.size() > longest ? member.name.size() : longest;
    return longest;
}

template <typename E>
std::to_chars_result singleValueTextToChars(char* first, char* last, E value) {
    using Info = EnumInfo<E>;
    // A buffer with room to spare takes a name in whole blocks, as a flag-set text is written.
    if (static_cast<std::size_t>(last - first) >= CompiledTable<Info>::kBufferSize) {
        return withSingleValueText<Info>(
            value,
            [first](const char* text, std::size_t size) {
                return std::to_chars_result{copyBlocks<longestName<Info>()>(first, text, size), std::errc{}};
            },
            [first](UnsignedBits<E> bits) {
                return std::to_chars_result{hardware::internal::writeHex(first, bits), std::errc{}};
            });
    }
    return withSingleValueText<Info>(value, CopyTo{first, last});
}

template <typename E>
std::to_chars_result flagSetTextToChars(char* first, char* last, UnsignedBits<E> bits) {
    return withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), CopyTo{first, last});
}

template <typename E>
void writeFlagSetText(std::ostream& out, UnsignedBits<E> bits) {
    withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), [&out](const char* text, std::size_t size) {
        out.write(text, static_cast<std::streamsize>(size));
    });
}

template <typename E>
std::string_view singleValueText(E value, char* room) {
    return withSingleValueText<EnumInfo<E>>(
        value, [](const char* text, std::size_t size) { return std::string_view(text, size); },
        [room](UnsignedBits<E> bits) {
            return std::string_view(room, static_cast<std::size_t>(hardware::internal::writeHex(room, bits) - room));
        });
}

template <typename E>
std::string_view flagSetText(UnsignedBits<E> bits, char* room) {
    // The header counts the pieces from the member lists, the renderer from the member tables.
    static_assert(CompiledTable<EnumInfo<E>>::kBufferSize == kRoomSize<E>);
    return withFlagSetText<EnumInfo<E>>(static_cast<Bits<E>>(bits), ViewIn{room});
}

// Each form's instantiation for a type. The companion archive compiles this file once per type and
// form (its CMakeLists.txt finds the forms here), with KGC_TEXT_TYPE and KGC_TEXT_FORM naming one,
// so that a program links the objects of what it calls and no more; without them (the page, the
// Python package) every form of every type is compiled at once.
#define KGC_INSTANTIATE_appendSingleValueText(Enum) template void appendSingleValueText<Enum>(std::string&, Enum);
#define KGC_INSTANTIATE_appendFlagSetText(Enum) template void appendFlagSetText<Enum>(std::string&, UnsignedBits<Enum>);
#define KGC_INSTANTIATE_singleValueTextToChars(Enum) \
    template std::to_chars_result singleValueTextToChars<Enum>(char*, char*, Enum);
#define KGC_INSTANTIATE_flagSetTextToChars(Enum) \
    template std::to_chars_result flagSetTextToChars<Enum>(char*, char*, UnsignedBits<Enum>);
#define KGC_INSTANTIATE_writeFlagSetText(Enum) template void writeFlagSetText<Enum>(std::ostream&, UnsignedBits<Enum>);
#define KGC_INSTANTIATE_singleValueText(Enum) template std::string_view singleValueText<Enum>(Enum, char*);
#define KGC_INSTANTIATE_flagSetText(Enum) template std::string_view flagSetText<Enum>(UnsignedBits<Enum>, char*);

#if defined(KGC_TEXT_TYPE) && defined(KGC_TEXT_FORM)
#define KGC_INSTANTIATE_ONE(form, Enum) KGC_INSTANTIATE_##form(Enum)
#define KGC_INSTANTIATE(form, Enum) KGC_INSTANTIATE_ONE(form, Enum)
KGC_INSTANTIATE(KGC_TEXT_FORM, KGC_TEXT_TYPE)
#elif defined(KGC_TEXT_ARCHIVE_MARK)
// The archive's own object of the symbol that text.h refers to (see there).
const char link_libkorvane_graphics_common_text_a_too = 0;
#else
const char link_libkorvane_graphics_common_text_a_too = 0;
#define KORVANE_GFX_V1_0_COMPILE_TEXTS(Enum, LIST, KIND)                                      \
    KGC_INSTANTIATE_appendSingleValueText(Enum) KGC_INSTANTIATE_appendFlagSetText(Enum)       \
        KGC_INSTANTIATE_singleValueTextToChars(Enum) KGC_INSTANTIATE_flagSetTextToChars(Enum) \
            KGC_INSTANTIATE_writeFlagSetText(Enum) KGC_INSTANTIATE_singleValueText(Enum)      \
                KGC_INSTANTIATE_flagSetText(Enum)
KORVANE_GFX_V1_0_TYPES(KORVANE_GFX_V1_0_COMPILE_TEXTS)
#undef KORVANE_GFX_V1_0_COMPILE_TEXTS
#endif

// The formatters' integers, in the archive's own object (which every unit of text.h links) and in a
// build of every form at once.
#if !(defined(KGC_TEXT_TYPE) && defined(KGC_TEXT_FORM))
std::size_t writeInteger(char* room, std::size_t size, const IntegerOptions& options, unsigned long long magnitude,
                         bool negative, int width) {
    char number[kIntegerRoom];
    char* at = number;
    if (negative) {
        *at++ = '-';
    } else if (options.sign == '+' || options.sign == ' ') {
        *at++ = options.sign;
    }
    int base = 10;
    if (options.type == 'x' || options.type == 'X') base = 16;
    if (options.type == 'b' || options.type == 'B') base = 2;
    if (options.type == 'o') base = 8;
    if (options.alternate) {
        if (base == 16 || base == 2) {
            *at++ = '0';
            *at++ = options.type;
        } else if (base == 8 && magnitude != 0) {
            *at++ = '0';
        }
    }
    char* const digits = at;
    const char* const symbols = options.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char reversed[64];
    std::size_t count = 0;
    do {
        reversed[count++] = symbols[magnitude % static_cast<unsigned>(base)];
        magnitude /= static_cast<unsigned>(base);
    } while (magnitude != 0);
    while (count > 0) *at++ = reversed[--count];
    char* const end = at;
    const auto length = static_cast<std::size_t>(end - number);
    const std::size_t padding = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    const std::size_t fillSize = options.zeroPadded ? 1 : options.fillSize;
    const std::size_t total = length + padding * fillSize;
    if (total > size) return total;
    char* out = room;
    const auto pad = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(out, options.fill, fillSize);
            out += fillSize;
        }
    };
    if (options.zeroPadded) {
        out = std::copy(number, digits, out);
        pad(padding);
        std::copy(digits, end, out);
    } else {
        const std::size_t before = options.align == '<' ? 0 : options.align == '^' ? padding / 2 : padding;
        pad(before);
        out = std::copy(number, end, out);
        pad(padding - before);
    }
    return total;
}
#endif

}  // namespace korvane::hardware::graphics::common::V1_0::internal
