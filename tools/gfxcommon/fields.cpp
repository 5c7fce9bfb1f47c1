#include "fields.h"

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "types.h"

namespace gfxcommon {

namespace {

// The fields of a bit-set type, from its layout in detail/member_lists.h.
template <typename E>
struct Layout;

template <typename E>
struct Field {
    std::string_view label;
    UnsignedBits<E> mask;
    std::vector<gfx::Member<E>> codes;  // in the layout's order
};

// Every code lies within its field's mask, and no two fields share a bit: checked when compiled.
template <typename E, std::size_t N>
constexpr bool codesFit(UnsignedBits<E> mask, const E (&codes)[N]) {
    bool fit = true;
    for (const E code : codes) fit = fit && (static_cast<UnsignedBits<E>>(code) & ~mask) == 0;
    return fit;
}

template <typename U, std::size_t N>
constexpr bool disjoint(const U (&masks)[N]) {
    U seen = 0;
    for (const U mask : masks) {
        if ((seen & mask) != 0) return false;
        seen = static_cast<U>(seen | mask);
    }
    return true;
}

#define KGC_LAYOUT_CODE(NAME) gfx::Member<E>{#NAME, E::NAME},
#define KGC_LAYOUT_CODE_VALUE(NAME) E::NAME,
#define KGC_LAYOUT_FIELD(label, MASK, CODES) \
    Field<E>{#label, static_cast<UnsignedBits<E>>(MASK), {CODES(KGC_LAYOUT_CODE)}},
#define KGC_LAYOUT_CHECK_FIELD(label, MASK, CODES)                                                      \
    static_assert(codesFit<E>(static_cast<UnsignedBits<E>>(MASK), {E{}, CODES(KGC_LAYOUT_CODE_VALUE)}), \
                  "a code of field '" #label "' has bits outside its mask");
#define KGC_LAYOUT_MASK(label, MASK, CODES) static_cast<UnsignedBits<E>>(MASK),
#define KGC_LAYOUT(Enum, FIELDS)                                                                                       \
    template <>                                                                                                        \
    struct Layout<gfx::Enum> {                                                                                         \
        using E = gfx::Enum;                                                                                           \
        FIELDS(KGC_LAYOUT_CHECK_FIELD)                                                                                 \
        static_assert(disjoint<UnsignedBits<E>>({0, FIELDS(KGC_LAYOUT_MASK)}), "two fields of " #Enum " share a bit"); \
        static std::vector<Field<E>> fields() { return {FIELDS(KGC_LAYOUT_FIELD)}; }                                   \
    };
KORVANE_GFX_V1_0_FIELD_LAYOUTS(KGC_LAYOUT)
#undef KGC_LAYOUT
#undef KGC_LAYOUT_MASK
#undef KGC_LAYOUT_CHECK_FIELD
#undef KGC_LAYOUT_FIELD
#undef KGC_LAYOUT_CODE_VALUE
#undef KGC_LAYOUT_CODE

// A bit-set type's fields, the union of their masks, and its flags: the members that are a single
// bit outside every field (the first member of each such value).
template <typename E>
struct BitSetLayout {
    using U = UnsignedBits<E>;
    std::vector<Field<E>> fields = Layout<E>::fields();
    U masked = 0;
    std::vector<gfx::Member<E>> flags;

    BitSetLayout() {
        for (const auto& field : fields) masked = static_cast<U>(masked | field.mask);
        U flagged = 0;
        for (const auto& member : gfx::members<E>()) {
            const auto value = static_cast<U>(member.value);
            const bool singleBit = value != 0 && (value & (value - 1)) == 0;
            if (!singleBit || (value & masked) != 0 || (value & flagged) != 0) continue;
            flagged = static_cast<U>(flagged | value);
            flags.push_back(member);
        }
    }

    static const BitSetLayout& get() {
        static const BitSetLayout layout;
        return layout;
    }
};

void add(FieldView& view, FieldEntry entry) {
    if (view.size < FieldView::kCapacity) view.entries[view.size++] = entry;
}

template <typename E>
FieldView fieldsOfType(unsigned long long raw) {
    using U = UnsignedBits<E>;
    const auto bits = static_cast<U>(raw);
    const std::string_view wholeName = gfx::nameOf(valueOf<E>(bits));
    FieldView view;
    if constexpr (gfx::valueKind<E>() == gfx::ValueKind::Codes) {
        if (wholeName.empty()) {
            add(view, {"name", EntryKind::UnknownCode, {}, bits});
        } else {
            add(view, {"name", EntryKind::Member, wholeName, bits});
        }
        return view;
    } else {
        const BitSetLayout<E>& layout = BitSetLayout<E>::get();
        for (const auto& field : layout.fields) {
            const auto held = static_cast<U>(bits & field.mask);
            if (field.codes.empty()) {
                if (held != 0) add(view, {field.label, EntryKind::Bits, {}, held});
                continue;
            }
            bool named = false;
            for (const auto& code : field.codes) {
                if (static_cast<U>(code.value) == held) {
                    add(view, {field.label, EntryKind::Member, code.name, held});
                    named = true;
                    break;
                }
            }
            // A field without a code for zero (Dataspace's low bits) is shown only when it holds bits.
            if (!named && held != 0) add(view, {field.label, EntryKind::UnknownCode, {}, held});
        }
        const auto outside = static_cast<U>(bits & ~layout.masked);
        U flagged = 0;
        for (const auto& flag : layout.flags) {
            const auto value = static_cast<U>(flag.value);
            if ((outside & value) == 0) continue;
            flagged = static_cast<U>(flagged | value);
            add(view, {"flag", EntryKind::Member, flag.name, value});
        }
        const auto other = static_cast<U>(outside & ~flagged);
        if (other != 0) add(view, {"other", EntryKind::Bits, {}, other});
        if (view.size == 0) add(view, {"bits", EntryKind::None, {}, 0});
        if (!wholeName.empty()) add(view, {"name", EntryKind::Member, wholeName, bits});
        return view;
    }
}

}  // namespace

LayoutView layoutOf(std::size_t type) {
    LayoutView view;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
            const BitSetLayout<E>& layout = BitSetLayout<E>::get();
            for (const auto& field : layout.fields) {
                LayoutField entry{field.label, field.mask, {}};
                for (const auto& code : field.codes) entry.codes.push_back(code.name);
                view.fields.push_back(std::move(entry));
            }
            for (const auto& flag : layout.flags) view.flags.push_back(flag.name);
        }
    });
    return view;
}

FieldView fieldsOf(std::size_t type, unsigned long long bits) {
    FieldView view;
    withTypeAt(type, [&](auto tag) { view = fieldsOfType<typename decltype(tag)::type>(bits); });
    return view;
}

void appendEntryText(std::string& out, const FieldEntry& entry) {
    switch (entry.kind) {
        case EntryKind::Member:
            out += entry.name;
            return;
        case EntryKind::UnknownCode:
            out += "unknown ";
            appendHex(out, entry.bits);
            return;
        case EntryKind::Bits:
            appendHex(out, entry.bits);
            return;
        case EntryKind::None:
            out += "none";
            return;
    }
}

void appendShortView(std::string& out, std::size_t type, unsigned long long bits) {
    std::string_view name;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        name = gfx::nameOf(valueOf<E>(bits));
    });
    if (!name.empty()) {
        out += name;
        return;
    }
    bool first = true;
    const bool labelled = typeAt(type).kind == gfx::ValueKind::BitSet;
    for (const FieldEntry& entry : fieldsOf(type, bits)) {
        if (!first) out += '|';
        first = false;
        if (labelled && (entry.kind == EntryKind::UnknownCode || entry.kind == EntryKind::Bits)) {
            out += entry.label;
            out += ' ';
        }
        appendEntryText(out, entry);
    }
}

std::string shortView(std::size_t type, unsigned long long bits) {
    std::string out;
    appendShortView(out, type, bits);
    return out;
}

}  // namespace gfxcommon
