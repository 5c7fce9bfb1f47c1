#include "fields.h"

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <algorithm>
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

// A bit-set type's fields, the union of their masks, its flags (the members that are a single bit
// outside every field, the first member of each such value), and the members that stand for a
// whole value, sorted by value.
template <typename E>
struct BitSetLayout {
    using U = UnsignedBits<E>;
    std::vector<Field<E>> fields = Layout<E>::fields();
    U masked = 0;
    std::vector<gfx::Member<E>> flags;
    std::vector<gfx::Member<E>> wholes;

    BitSetLayout() {
        for (const auto& field : fields) masked = static_cast<U>(masked | field.mask);
        U flagged = 0;
        for (const auto& member : gfx::members<E>()) {
            const auto value = static_cast<U>(member.value);
            if (!isFlag(value) || (value & flagged) != 0) continue;
            flagged = static_cast<U>(flagged | value);
            flags.push_back(member);
        }
        for (const auto& member : gfx::members<E>()) {
            if (standsForWholeValue(member)) wholes.push_back(member);
        }
        // Stable, so that of two members with one value the first declared comes first.
        std::stable_sort(wholes.begin(), wholes.end(), [](const auto& a, const auto& b) {
            return static_cast<U>(a.value) < static_cast<U>(b.value);
        });
    }

    bool isFlag(U value) const { return value != 0 && (value & (value - 1)) == 0 && (value & masked) == 0; }

    // A field that every value holds a code of, because zero is one of its codes (a colour standard,
    // a CPU read frequency), as against a field of plain bits or of codes that stand alone.
    static bool isComponent(const Field<E>& field) {
        return std::any_of(field.codes.begin(), field.codes.end(),
                           [](const auto& code) { return static_cast<U>(code.value) == 0; });
    }

    bool hasComponents() const {
        return std::any_of(fields.begin(), fields.end(), [](const auto& field) { return isComponent(field); });
    }

    // The naming rule: a member is what a value is called only when it says all there is to say
    // about that value. A component field's code says one field, a mask or a bit position says
    // nothing of a value, and a flag in a type with component fields leaves those fields unsaid.
    bool standsForWholeValue(const gfx::Member<E>& member) const {
        const auto value = static_cast<U>(member.value);
        for (const auto& field : fields) {
            for (const auto& code : field.codes) {
                if (code.name == member.name) return !isComponent(field);
            }
            if (value == field.mask) return false;
            if (value != 0 && (value & ~field.mask) == 0) return false;  // inside a field, yet none of its codes
        }
        return !(isFlag(value) && hasComponents());
    }

    // The member that stands for exactly `bits`, or an empty name.
    std::string_view wholeName(U bits) const {
        const auto found = std::lower_bound(wholes.begin(), wholes.end(), bits, [](const auto& member, U value) {
            return static_cast<U>(member.value) < value;
        });
        return found != wholes.end() && static_cast<U>(found->value) == bits ? found->name : std::string_view();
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
            add(view, {kNameLabel, EntryKind::UnknownCode, {}, bits});
        } else {
            add(view, {kNameLabel, EntryKind::Member, wholeName, bits});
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
        if (!wholeName.empty()) add(view, {kNameLabel, EntryKind::Member, wholeName, bits});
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

std::string_view calledName(std::size_t type, unsigned long long bits) {
    std::string_view name;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
            name = BitSetLayout<E>::get().wholeName(static_cast<UnsignedBits<E>>(bits));
        } else {
            name = gfx::nameOf(valueOf<E>(bits));
        }
    });
    return name;
}

void appendShortView(std::string& out, std::size_t type, unsigned long long bits) {
    const std::string_view name = calledName(type, bits);
    if (!name.empty()) {
        out += name;
        return;
    }
    bool first = true;
    const bool labelled = typeAt(type).kind == gfx::ValueKind::BitSet;
    for (const FieldEntry& entry : fieldsOf(type, bits)) {
        // The first member with the value (a flag, a field's code) is already among the fields.
        if (labelled && entry.label == kNameLabel) continue;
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
