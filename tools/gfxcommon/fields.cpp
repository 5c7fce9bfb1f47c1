#include "fields.h"

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <korvane/hardware/details/to_hex_string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

// The short view copies names a fixed kPadding bytes at a time (two moves, no call), which needs
// that many readable bytes after each: every name it copies is held here with room after it, and
// the views into them live as long as the program.
constexpr std::size_t kPadding = 32;
std::string_view padded(std::string_view name) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<char[]>> held;
    const std::lock_guard<std::mutex> lock(guard);
    held.push_back(std::make_unique<char[]>(name.size() + kPadding));
    std::memcpy(held.back().get(), name.data(), name.size());
    return {held.back().get(), name.size()};
}

// The fixed words of the short view, with the same room after them.
template <std::size_t N>
struct PaddedWord {
    char text[N + kPadding]{};
    constexpr explicit PaddedWord(const char (&word)[N]) {
        for (std::size_t i = 0; i + 1 < N; ++i) text[i] = word[i];
    }
    constexpr std::string_view view() const { return {text, N - 1}; }
};
constexpr PaddedWord kFlagWord("flag");
constexpr PaddedWord kOtherWord("other");
constexpr PaddedWord kBitsWord("bits");
constexpr PaddedWord kUnknownWord("unknown ");
constexpr PaddedWord kNoneWord("none");

// Members sorted by value, for a lookup by binary search: of two with one value, the first given
// is found. A label is made for every value a log holds, so no lookup walks a list. One class for
// every type (the values widened to 64 bits), so the page's module holds one sort, not seven.
class ByValue {
public:
    ByValue() = default;
    template <typename Members>
    explicit ByValue(const Members& members) {
        for (const auto& member : members) {
            sorted_.push_back(
                {static_cast<unsigned long long>(static_cast<UnsignedBits<decltype(member.value)>>(member.value)),
                 padded(member.name)});
        }
        sortByValue();
    }
    // The name of the first member with exactly `bits`, or an empty name.
    std::string_view find(unsigned long long bits) const;

private:
    struct Named {
        unsigned long long value;
        std::string_view name;
    };
    void sortByValue();
    std::vector<Named> sorted_;
};

void ByValue::sortByValue() {
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Named& a, const Named& b) { return a.value < b.value; });
}

std::string_view ByValue::find(unsigned long long bits) const {
    const auto found =
        std::lower_bound(sorted_.begin(), sorted_.end(), bits,
                         [](const Named& member, unsigned long long value) { return member.value < value; });
    return found != sorted_.end() && found->value == bits ? found->name : std::string_view();
}

// The first member of E with a value, as gfx::nameOf gives it, without walking the members.
template <typename E>
std::string_view memberNamed(UnsignedBits<E> bits) {
    static const ByValue byValue(gfx::members<E>());
    return byValue.find(bits);
}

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
    U flagBits = 0;                     // the union of the flags
    std::vector<ByValue> codesByValue;  // one for each field
    ByValue wholes;

    BitSetLayout() {
        for (auto& field : fields) field.label = padded(field.label);
        for (const auto& field : fields) masked = static_cast<U>(masked | field.mask);
        for (const auto& member : gfx::members<E>()) {
            const auto value = static_cast<U>(member.value);
            if (!isFlag(value) || (value & flagBits) != 0) continue;
            flagBits = static_cast<U>(flagBits | value);
            flags.push_back({padded(member.name), member.value});
        }
        std::vector<gfx::Member<E>> standing;
        for (const auto& member : gfx::members<E>()) {
            if (standsForWholeValue(member)) standing.push_back(member);
        }
        wholes = ByValue(standing);
        for (const auto& field : fields) codesByValue.emplace_back(field.codes);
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
    std::string_view wholeName(U bits) const { return wholes.find(bits); }

    static const BitSetLayout& get() {
        static const BitSetLayout layout;
        return layout;
    }
};

// Calls visit(entry) for each entry of the field view of `raw`, in order: the one reading of a value
// by its fields, for the view that is kept and for the short view that is written at once.
template <typename E, typename Visit>
void visitFields(unsigned long long raw, Visit&& visit) {
    using U = UnsignedBits<E>;
    const auto bits = static_cast<U>(raw);
    const std::string_view wholeName = memberNamed<E>(bits);
    if constexpr (gfx::valueKind<E>() == gfx::ValueKind::Codes) {
        if (wholeName.empty()) {
            visit(FieldEntry{kNameLabel, EntryKind::UnknownCode, {}, bits});
        } else {
            visit(FieldEntry{kNameLabel, EntryKind::Member, wholeName, bits});
        }
    } else {
        const BitSetLayout<E>& layout = BitSetLayout<E>::get();
        bool any = false;
        const auto add = [&](const FieldEntry& entry) {
            any = true;
            visit(entry);
        };
        for (std::size_t i = 0; i < layout.fields.size(); ++i) {
            const Field<E>& field = layout.fields[i];
            const auto held = static_cast<U>(bits & field.mask);
            if (field.codes.empty()) {
                if (held != 0) add({field.label, EntryKind::Bits, {}, held});
                continue;
            }
            const std::string_view code = layout.codesByValue[i].find(held);
            if (!code.empty()) {
                add({field.label, EntryKind::Member, code, held});
            } else if (held != 0) {
                // A field without a code for zero (Dataspace's low bits) is shown only when it holds bits.
                add({field.label, EntryKind::UnknownCode, {}, held});
            }
        }
        const auto outside = static_cast<U>(bits & ~layout.masked);
        U flagged = 0;
        if ((outside & layout.flagBits) != 0) {
            for (const auto& flag : layout.flags) {
                const auto value = static_cast<U>(flag.value);
                if ((outside & value) == 0) continue;
                flagged = static_cast<U>(flagged | value);
                add({kFlagWord.view(), EntryKind::Member, flag.name, value});
            }
        }
        const auto other = static_cast<U>(outside & ~flagged);
        if (other != 0) add({kOtherWord.view(), EntryKind::Bits, {}, other});
        if (!any) visit(FieldEntry{kBitsWord.view(), EntryKind::None, {}, 0});
        if (!wholeName.empty()) visit(FieldEntry{kNameLabel, EntryKind::Member, wholeName, bits});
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
    withTypeAt(type, [&](auto tag) {
        visitFields<typename decltype(tag)::type>(bits, [&view](const FieldEntry& entry) {
            if (view.size < FieldView::kCapacity) view.entries[view.size++] = entry;
        });
    });
    return view;
}

namespace {

// Text gathered in a block on the stack and appended to a string in one call: a label is made of a
// dozen small pieces, for every value a log holds.
class BlockAppender {
public:
    explicit BlockAppender(std::string& out) : out_(out) {}
    BlockAppender(const BlockAppender&) = delete;
    BlockAppender& operator=(const BlockAppender&) = delete;
    ~BlockAppender() { flush(); }
    [[gnu::always_inline]] void add(std::string_view text) {
        if (text.size() > sizeof block_ - used_) {
            flush();
            if (text.size() > sizeof block_) {
                out_.append(text);
                return;
            }
        }
        std::memcpy(block_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    [[gnu::always_inline]] void add(char c) {
        if (used_ == sizeof block_) flush();
        block_[used_++] = c;
    }
    // `text` has kPadding readable bytes after it (padded(), PaddedWord).
    [[gnu::always_inline]] void addPadded(std::string_view text) {
        if (text.size() <= kPadding && sizeof block_ - used_ >= kPadding) {
            std::memcpy(block_ + used_, text.data(), kPadding);
            used_ += text.size();
            return;
        }
        add(text);
    }
    void addHex(unsigned long long bits) {
        constexpr std::size_t kRoom = korvane::hardware::details::kHexTextSize<unsigned long long>;
        if (sizeof block_ - used_ < kRoom) flush();
        used_ = static_cast<std::size_t>(korvane::hardware::details::writeHexText(block_ + used_, bits) - block_);
    }
    // An entry's text: the member's name, "unknown 0x...", the bits in hex, or "none".
    void addEntry(const FieldEntry& entry) {
        switch (entry.kind) {
            case EntryKind::Member:
                addPadded(entry.name);
                return;
            case EntryKind::UnknownCode:
                addPadded(kUnknownWord.view());
                addHex(entry.bits);
                return;
            case EntryKind::Bits:
                addHex(entry.bits);
                return;
            case EntryKind::None:
                addPadded(kNoneWord.view());
                return;
        }
    }

private:
    void flush() {
        out_.append(block_, used_);
        used_ = 0;
    }

    std::string& out_;
    char block_[512];
    std::size_t used_ = 0;
};

}  // namespace

void appendEntryText(std::string& out, const FieldEntry& entry) {
    BlockAppender(out).addEntry(entry);
}

std::string_view calledName(std::size_t type, unsigned long long bits) {
    std::string_view name;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
            name = BitSetLayout<E>::get().wholeName(static_cast<UnsignedBits<E>>(bits));
        } else {
            name = memberNamed<E>(static_cast<UnsignedBits<E>>(bits));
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
    BlockAppender text(out);
    bool first = true;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        constexpr bool labelled = gfx::valueKind<E>() == gfx::ValueKind::BitSet;
        visitFields<E>(bits, [&](const FieldEntry& entry) {
            // The first member with the value (a flag, a field's code) is already among the fields.
            if (labelled && entry.label == kNameLabel) return;
            if (!first) text.add('|');
            first = false;
            if (labelled && (entry.kind == EntryKind::UnknownCode || entry.kind == EntryKind::Bits)) {
                text.addPadded(entry.label);
                text.add(' ');
            }
            text.addEntry(entry);
        });
    });
}

std::string shortView(std::size_t type, unsigned long long bits) {
    std::string out;
    appendShortView(out, type, bits);
    return out;
}

}  // namespace gfxcommon
