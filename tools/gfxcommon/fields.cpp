#include "fields.h"

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <korvane/hardware/details/to_hex_string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "chars.h"
#include "padding.h"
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
// that many readable bytes after each (padding.h): every name it copies is held here with room
// after it, and the views into them live as long as the program.
constexpr std::size_t kPadding = kReadablePast;
std::string_view padded(std::string_view name) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<char[]>> held;
    const std::lock_guard<std::mutex> lock(guard);
    held.push_back(std::make_unique<char[]>(name.size() + kPadding));
    std::copy(name.begin(), name.end(), held.back().get());  // an empty name may have no data at all
    return {held.back().get(), name.size()};
}

// The most characters of a number in hex.
constexpr std::size_t kHexRoom = korvane::hardware::details::kHexTextSize<unsigned long long>;

constexpr std::string_view kFlagWord = "flag";
constexpr std::string_view kOtherWord = "other";
constexpr std::string_view kBitsWord = "bits";
constexpr std::string_view kUnknownWord = "unknown ";
constexpr std::string_view kNoneWord = "none";

// The text of an entry in the short view: a member's name; "none"; otherwise, in a bit-set type
// (`labelled`), its label first, and "unknown " before the bits of a field's code that is no
// member. With `withBits`, the bits in hex end the text; without, they are written after it.
std::string shortTextOf(const FieldEntry& entry, bool labelled, bool withBits) {
    std::string text;
    if (entry.kind == EntryKind::Member) return text.append(entry.name);
    if (entry.kind == EntryKind::None) return text.append(kNoneWord);
    if (labelled) text.append(entry.label).append(" ");
    if (entry.kind == EntryKind::UnknownCode) text.append(kUnknownWord);
    if (withBits) text += korvane::hardware::details::toHexString(entry.bits);
    return text;
}

// An entry's short text as it is kept: with the '|' that joins it to the next entry when it is
// whole, padded.
std::string_view keptShortText(const FieldEntry& entry, bool labelled, bool withBits) {
    std::string text = shortTextOf(entry, labelled, withBits);
    if (withBits || entry.kind == EntryKind::Member || entry.kind == EntryKind::None) text += '|';
    return padded(text);
}

// Members by value, for a lookup by hash: of two with one value, the first given is found. A label
// is made for every value a log holds, so no lookup walks a list. One class for every type (the
// values widened to 64 bits), so the page's module holds one table code, not seven.
class ByValue {
public:
    struct Named {
        unsigned long long value;
        std::string_view shortText;  // the name and '|', padded
        std::string_view name() const { return shortText.substr(0, shortText.size() - 1); }
    };
    ByValue() = default;
    template <typename Members>
    explicit ByValue(const Members& members) {
        for (const auto& member : members) {
            const auto value =
                static_cast<unsigned long long>(static_cast<UnsignedBits<decltype(member.value)>>(member.value));
            const bool seen =
                std::any_of(named_.begin(), named_.end(), [&](const Named& named) { return named.value == value; });
            if (seen) continue;
            const FieldEntry entry{{}, EntryKind::Member, member.name, 0};
            named_.push_back({value, keptShortText(entry, false, true)});
        }
        index();
    }
    // The first member with exactly `bits`, or nullptr.
    const Named* find(unsigned long long bits) const {
        for (std::size_t slot = slotOf(bits);; slot = (slot + 1) & mask_) {
            const std::uint16_t at = slots_[slot];
            if (at == 0) return nullptr;
            if (named_[at - 1U].value == bits) return &named_[at - 1U];
        }
    }
    // The longest short text of a member.
    std::size_t longest() const {
        std::size_t size = 0;
        for (const Named& named : named_) size = std::max(size, named.shortText.size());
        return size;
    }

private:
    std::size_t slotOf(unsigned long long bits) const {
        return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15ULL) >> shift_);
    }
    void index();
    std::vector<Named> named_;  // one for each value, the first member given with it
    std::vector<std::uint16_t> slots_ = std::vector<std::uint16_t>(2);  // open addressing: index + 1, 0 for empty
    std::size_t mask_ = 1;
    unsigned shift_ = 63;
};

void ByValue::index() {
    unsigned bits = 1;
    while ((std::size_t{1} << bits) < 2 * named_.size()) ++bits;
    slots_.assign(std::size_t{1} << bits, 0);
    mask_ = slots_.size() - 1;
    shift_ = 64 - bits;
    for (std::size_t i = 0; i < named_.size(); ++i) {
        std::size_t slot = slotOf(named_[i].value);
        while (slots_[slot] != 0) slot = (slot + 1) & mask_;
        slots_[slot] = static_cast<std::uint16_t>(i + 1);
    }
}

// The first member of E with a value, as gfx::nameOf gives it, without walking the members.
template <typename E>
const ByValue& membersByValue() {
    static const ByValue byValue(gfx::members<E>());
    return byValue;
}
template <typename E>
const ByValue::Named* memberNamed(UnsignedBits<E> bits) {
    return membersByValue<E>().find(bits);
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
#define KGC_LAYOUT_ONE(label, MASK, CODES) 1 +
#define KGC_LAYOUT(Enum, FIELDS)                                                                                       \
    template <>                                                                                                        \
    struct Layout<gfx::Enum> {                                                                                         \
        using E = gfx::Enum;                                                                                           \
        FIELDS(KGC_LAYOUT_CHECK_FIELD)                                                                                 \
        static_assert(disjoint<UnsignedBits<E>>({0, FIELDS(KGC_LAYOUT_MASK)}), "two fields of " #Enum " share a bit"); \
        static std::vector<Field<E>> fields() { return {FIELDS(KGC_LAYOUT_FIELD)}; }                                   \
        static constexpr std::array<UnsignedBits<E>, FIELDS(KGC_LAYOUT_ONE) 0> kMasks{{FIELDS(KGC_LAYOUT_MASK)}};      \
    };
KORVANE_GFX_V1_0_FIELD_LAYOUTS(KGC_LAYOUT)
#undef KGC_LAYOUT
#undef KGC_LAYOUT_MASK
#undef KGC_LAYOUT_ONE
#undef KGC_LAYOUT_CHECK_FIELD
#undef KGC_LAYOUT_FIELD
#undef KGC_LAYOUT_CODE_VALUE
#undef KGC_LAYOUT_CODE

// Whether a field has the entry of each value it can hold made once: its bits lie in a row, at
// most kMaxTabledWidth of them.
inline constexpr unsigned kMaxTabledWidth = 8;
constexpr bool isTabled(unsigned long long mask) {
    const unsigned long long row = mask >> __builtin_ctzll(mask);
    return (row & (row + 1)) == 0 && row < (1ULL << kMaxTabledWidth);
}

// The union of a bit-set type's field masks.
template <typename E>
constexpr UnsignedBits<E> maskedBits() {
    UnsignedBits<E> masked = 0;
    for (const auto mask : Layout<E>::kMasks) masked = static_cast<UnsignedBits<E>>(masked | mask);
    return masked;
}

// Whether a member's value is a flag of a bit-set type: a single bit outside every field.
template <typename E>
constexpr bool isFlagOf(UnsignedBits<E> value) {
    return value != 0 && (value & (value - 1)) == 0 && (value & maskedBits<E>()) == 0;
}

// The union of a bit-set type's flags.
template <typename E>
constexpr UnsignedBits<E> flagBitsOf() {
    UnsignedBits<E> flags = 0;
    for (const auto& member : gfx::members<E>()) {
        const auto value = static_cast<UnsignedBits<E>>(member.value);
        if (isFlagOf<E>(value)) flags = static_cast<UnsignedBits<E>>(flags | value);
    }
    return flags;
}

// A bit-set type's fields, the union of their masks, its flags (the members that are a single bit
// outside every field, the first member of each such value), and the members that stand for a
// whole value, by value. Each field of at most kMaxTabledWidth bits in a row has the entry
// of every value it can hold made once, its short text complete.
template <typename E>
struct BitSetLayout {
    using U = UnsignedBits<E>;
    std::vector<Field<E>> fields = Layout<E>::fields();
    static constexpr U masked = maskedBits<E>();
    std::vector<gfx::Member<E>> flags;
    static constexpr U flagBits = flagBitsOf<E>();  // the union of the flags
    std::vector<ByValue> codesByValue;              // one for each field
    ByValue wholes;
    // For each tabled field, its entry for each value its bits can hold, and the entry's short text
    // complete, its bits in hex (empty where there is no entry).
    std::vector<std::vector<std::optional<FieldEntry>>> tabled;
    std::vector<std::vector<std::string_view>> tabledShortTexts;
    // What a value's reading needs of each field, side by side.
    struct FieldScan {
        U mask;
        unsigned shift;
        const std::optional<FieldEntry>* table;  // tabled[i]'s entries, or nullptr
        const std::string_view* shortTexts;      // tabledShortTexts[i]'s, or nullptr
        const ByValue* codes;                    // codesByValue[i], or nullptr for a field of plain bits
        // The short text before its bits, for a field of plain bits or a code that is no member.
        std::string_view beforeBits;
        std::size_t index;
    };
    std::vector<FieldScan> scans;
    // Each flag's entry by its bit, and its short text.
    std::array<FieldEntry, 64> flagAt{};
    std::array<std::string_view, 64> flagTextAt{};
    // For each byte of a value and each set of the flags in it, their short texts in the order of
    // their bits as one padded run ("A|B|"), so that a label copies one run a byte, not one entry
    // a flag; empty for a byte without flags set.
    std::array<std::array<std::string_view, 256>, sizeof(U)> flagRuns{};
    std::string_view otherText;
    std::string_view noneText;

    BitSetLayout() {
        U listed = 0;
        for (const auto& member : gfx::members<E>()) {
            const auto value = static_cast<U>(member.value);
            if (!isFlagOf<E>(value) || (value & listed) != 0) continue;
            listed = static_cast<U>(listed | value);
            flags.push_back(member);
        }
        std::vector<gfx::Member<E>> standing;
        for (const auto& member : gfx::members<E>()) {
            if (standsForWholeValue(member)) standing.push_back(member);
        }
        wholes = ByValue(standing);
        for (const auto& field : fields) codesByValue.emplace_back(field.codes);
        for (const auto& flag : flags) {
            const auto value = static_cast<U>(flag.value);
            const auto bit = static_cast<unsigned>(__builtin_ctzll(value));
            const FieldEntry entry{kFlagWord, EntryKind::Member, flag.name, value};
            flagAt[bit] = entry;
            flagTextAt[bit] = keptShortText(entry, true, true);
        }
        for (std::size_t byte = 0; byte < sizeof(U); ++byte) {
            const auto inByte = static_cast<unsigned>((static_cast<std::uint64_t>(flagBits) >> (8 * byte)) & 0xffU);
            for (unsigned set = inByte; set != 0; set = (set - 1) & inByte) {
                std::string run;
                for (unsigned bits = set; bits != 0; bits &= bits - 1) {
                    run += flagTextAt[8 * byte + static_cast<std::size_t>(__builtin_ctz(bits))];
                }
                flagRuns[byte][set] = padded(run);
            }
        }
        otherText = keptShortText({kOtherWord, EntryKind::Bits, {}, 0}, true, false);
        noneText = keptShortText({kBitsWord, EntryKind::None, {}, 0}, true, false);
        const std::string_view nothing = padded({});
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field<E>& field = fields[i];
            const EntryKind kind = field.codes.empty() ? EntryKind::Bits : EntryKind::UnknownCode;
            const std::string_view beforeBits = keptShortText({field.label, kind, {}, 0}, true, false);
            const auto shift = static_cast<unsigned>(__builtin_ctzll(field.mask));
            const auto row = static_cast<unsigned long long>(field.mask) >> shift;
            const ByValue* const codes = field.codes.empty() ? nullptr : &codesByValue[i];
            scans.push_back({field.mask, shift, nullptr, nullptr, codes, beforeBits, i});
            tabled.emplace_back();
            tabledShortTexts.emplace_back();
            if (!isTabled(field.mask)) continue;
            for (unsigned long long held = 0; held <= row; ++held) {
                const std::optional<FieldEntry> entry = fieldEntry(i, static_cast<U>(held << shift));
                tabled.back().push_back(entry);
                tabledShortTexts.back().push_back(entry ? keptShortText(*entry, true, true) : nothing);
            }
            scans.back().table = tabled.back().data();
            scans.back().shortTexts = tabledShortTexts.back().data();
        }
    }

    // The most bytes a short view of the type can take: the whole value's name, or every field's
    // longest entry, every flag, other bits and "none".
    std::size_t longestShortView() const {
        std::size_t entries = otherText.size() + kHexRoom + 1 + noneText.size();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::size_t longest = std::max(scans[i].beforeBits.size() + kHexRoom + 1, codesByValue[i].longest());
            for (const std::string_view text : tabledShortTexts[i]) longest = std::max(longest, text.size());
            entries += longest;
        }
        for (const std::string_view text : flagTextAt) entries += text.size();
        return std::max(wholes.longest(), entries);
    }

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
        return !(isFlagOf<E>(value) && hasComponents());
    }

    // What a field shows when it holds `held`: the code it holds, or its bits when they are none of
    // its codes or it has none, or nothing. A field without a code for zero (Dataspace's low bits)
    // is shown only when it holds bits.
    struct Shown {
        const ByValue::Named* code;
        bool bits;
    };
    static Shown shownBy(const FieldScan& scan, U held) {
        const ByValue::Named* const code = scan.codes != nullptr ? scan.codes->find(held) : nullptr;
        return {code, code == nullptr && held != 0};
    }

    // The entry of field `i` when it holds `held`, if the view shows one (shownBy).
    std::optional<FieldEntry> fieldEntry(std::size_t i, U held) const {
        const Field<E>& field = fields[i];
        const Shown shown = shownBy(scans[i], held);
        if (shown.code != nullptr) return FieldEntry{field.label, EntryKind::Member, shown.code->name(), held};
        if (!shown.bits) return std::nullopt;
        return FieldEntry{field.label, field.codes.empty() ? EntryKind::Bits : EntryKind::UnknownCode, {}, held};
    }

    static const BitSetLayout& get() {
        static const BitSetLayout layout;
        return layout;
    }
};

// The short text of a code type's value that is no member, before its number.
const std::string_view kUnknownCodeText = keptShortText({kNameLabel, EntryKind::UnknownCode, {}, 0}, false, false);

// Calls f(std::integral_constant<std::size_t, I>{}) for each I below N, in order.
template <typename F, std::size_t... I>
[[gnu::always_inline]] inline void eachIndexOf(F& f, std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}), ...);
}
template <std::size_t N, typename F>
[[gnu::always_inline]] inline void eachIndex(F& f) {
    eachIndexOf(f, std::make_index_sequence<N>{});
}

// A piece of the short view that ends in a number: the text before it, then the bits in hex.
struct HexPiece {
    std::string_view before;
    unsigned long long bits;
};

// Calls visit(entry) for each entry of the field view of `raw`, in order: the one reading of a value
// by its fields, for the view that is kept and for the short view that is written at once. The
// entry of the whole value's name comes last, but for the short view (`pieces`), which leaves it
// out and visits each entry's short text alone: a std::string_view (empty for a field that shows
// nothing) or a HexPiece, and the flags set in a byte as one run.
template <typename E, bool pieces = false, typename Visit>
void visitFields(unsigned long long raw, Visit&& visit) {
    using U = UnsignedBits<E>;
    const auto bits = static_cast<U>(raw);
    if constexpr (gfx::valueKind<E>() == gfx::ValueKind::Codes) {
        const ByValue::Named* whole = memberNamed<E>(bits);
        if constexpr (pieces) {
            if (whole != nullptr) {
                visit(whole->shortText);
            } else {
                visit(HexPiece{kUnknownCodeText, bits});
            }
        } else if (whole != nullptr) {
            visit(FieldEntry{kNameLabel, EntryKind::Member, whole->name(), bits});
        } else {
            visit(FieldEntry{kNameLabel, EntryKind::UnknownCode, {}, bits});
        }
    } else {
        const BitSetLayout<E>& layout = BitSetLayout<E>::get();
        bool any = false;
        const auto add = [&](const auto& entry) __attribute__((always_inline)) {
            any = true;
            visit(entry);
        };
        if constexpr (pieces) {
            // Field by field with each one's mask a constant: no loop, and no test of whether it
            // is tabled.
            const auto piece = [&](auto index) __attribute__((always_inline)) {
                constexpr U mask = Layout<E>::kMasks[decltype(index)::value];
                const auto& scan = layout.scans[decltype(index)::value];
                const auto held = static_cast<U>(bits & mask);
                if constexpr (isTabled(mask)) {
                    constexpr unsigned shift = __builtin_ctzll(mask);
                    const std::string_view text = scan.shortTexts[static_cast<std::size_t>(held >> shift)];
                    any = any || !text.empty();
                    visit(text);
                } else if (const auto shown = BitSetLayout<E>::shownBy(scan, held); shown.code != nullptr) {
                    add(shown.code->shortText);
                } else if (shown.bits) {
                    add(HexPiece{scan.beforeBits, held});
                }
            };
            eachIndex<Layout<E>::kMasks.size()>(piece);
        } else {
            for (const auto& scan : layout.scans) {
                const auto held = static_cast<U>(bits & scan.mask);
                if (scan.table != nullptr) {
                    if (const auto& entry = scan.table[static_cast<std::size_t>(held >> scan.shift)]) add(*entry);
                } else if (const auto entry = layout.fieldEntry(scan.index, held)) {
                    add(*entry);
                }
            }
        }
        const auto outside = static_cast<U>(bits & ~layout.masked);
        // The flags that are set, in the order of their bits (which is the order the members give
        // them in).
        if constexpr (pieces) {
            // Byte by byte, only those that hold flags, each as a constant.
            constexpr auto kFlagBits = static_cast<std::uint64_t>(BitSetLayout<E>::flagBits);
            const auto byteOfFlags = [&](auto index) __attribute__((always_inline)) {
                constexpr std::size_t byte = decltype(index)::value;
                constexpr std::uint64_t inByte = (kFlagBits >> (8 * byte)) & 0xffU;
                if constexpr (inByte != 0) {
                    const std::string_view run = layout.flagRuns[byte][static_cast<std::size_t>(
                        (static_cast<std::uint64_t>(outside) >> (8 * byte)) & inByte)];
                    if (!run.empty()) add(run);
                }
            };
            eachIndex<sizeof(U)>(byteOfFlags);
        } else {
            for (auto set = static_cast<std::uint64_t>(outside & layout.flagBits); set != 0; set &= set - 1) {
                add(layout.flagAt[static_cast<std::size_t>(__builtin_ctzll(set))]);
            }
        }
        const auto other = static_cast<U>(outside & ~layout.flagBits);
        if constexpr (pieces) {
            if (other != 0) add(HexPiece{layout.otherText, other});
            if (!any) visit(layout.noneText);
        } else {
            if (other != 0) add(FieldEntry{kOtherWord, EntryKind::Bits, {}, other});
            if (!any) visit(FieldEntry{kBitsWord, EntryKind::None, {}, 0});
            if (const ByValue::Named* whole = memberNamed<E>(bits)) {
                visit(FieldEntry{kNameLabel, EntryKind::Member, whole->name(), bits});
            }
        }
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

// Asked once for each member, by the Python package: kept out of the way of the views' code.
[[gnu::cold]] bool isMaskOrPosition(std::size_t type, std::string_view name) {
    bool noValue = false;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
            const BitSetLayout<E>& layout = BitSetLayout<E>::get();
            for (const auto& member : gfx::members<E>()) {
                if (member.name != name) continue;
                const bool isCode = std::any_of(layout.fields.begin(), layout.fields.end(), [&](const auto& field) {
                    return std::any_of(field.codes.begin(), field.codes.end(),
                                       [&](const auto& code) { return code.name == name; });
                });
                noValue = !isCode && !isFlagOf<E>(static_cast<UnsignedBits<E>>(member.value)) &&
                          !layout.standsForWholeValue(member);
            }
        }
    });
    return noValue;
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

// Writes `bits` in hex as toHexString has it ("0x" and the digits, or "0") at `out`, which has 32
// bytes of room, and returns its end. The significant digits are shifted to the top and all sixteen
// made at once, in the compiler's own vectors: the bytes, most significant first, their high and
// low digits interleaved.
inline char* writeHex(char* out, unsigned long long bits) {
    if (bits == 0) {
        *out = '0';
        return out + 1;
    }
    using Words = std::uint64_t __attribute__((vector_size(16)));
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    using Digits = std::int8_t __attribute__((vector_size(16)));  // signed, for one compare
    out[0] = '0';
    out[1] = 'x';
    const auto zeroDigits = static_cast<unsigned>(__builtin_clzll(bits)) / 4;
    const auto bytes = reinterpret_cast<Bytes>(Words{__builtin_bswap64(bits << (4 * zeroDigits)), 0});
    const auto values = reinterpret_cast<Digits>(
        __builtin_shufflevector(bytes >> 4, bytes & 0xf, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    // '0' for each digit, and 'a' - '0' - 10 more for each of 10 or more.
    const Digits text = values + '0' + ((values > 9) & ('a' - '0' - 10));
    std::memcpy(out + 2, &text, sizeof text);
    return out + 2 + 16 - zeroDigits;
}

// A short view written into room made for it (shortViewRoom): a label is made of a dozen small
// pieces, for every value a log holds, so no piece is measured against the room left. Each piece
// is written with the '|' that joins it to the next, and the last one's is taken back.
class ShortViewWriter {
public:
    explicit ShortViewWriter(char* to) : at_(to) {}
    // A piece's text, which has kPadding readable bytes after it (padded()).
    [[gnu::always_inline]] void add(std::string_view text) {
        if (text.size() > kPadding) {
            std::memcpy(at_, text.data(), text.size());
        } else {
            std::memcpy(at_, text.data(), kPadding / 2);
            if (text.size() > kPadding / 2) std::memcpy(at_ + kPadding / 2, text.data() + kPadding / 2, kPadding / 2);
        }
        at_ += text.size();
    }
    [[gnu::always_inline]] void add(const HexPiece& piece) {
        add(piece.before);
        at_ = writeHex(at_, piece.bits);
        *at_++ = '|';
    }
    // The end of the view, the last piece's '|' taken back.
    char* finish() { return at_ - 1; }

private:
    char* at_;
};

}  // namespace

void appendEntryText(std::string& out, const FieldEntry& entry) {
    out += shortTextOf(entry, false, true);
}

namespace {

// The member a value of E is called by, the naming rule's one home (see appendShortView in
// fields.h), or nullptr when the value is called by its fields.
template <typename E>
[[gnu::always_inline]] inline const ByValue::Named* calledMember(unsigned long long bits) {
    if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
        return BitSetLayout<E>::get().wholes.find(static_cast<UnsignedBits<E>>(bits));
    } else {
        return memberNamed<E>(static_cast<UnsignedBits<E>>(bits));
    }
}

}  // namespace

std::size_t shortViewRoom(std::size_t type) {
    static const std::array<std::size_t, kTypeCount> rooms = [] {
        std::array<std::size_t, kTypeCount> room{};
        for (std::size_t i = 0; i < kTypeCount; ++i) {
            withTypeAt(i, [&](auto tag) {
                using E = typename decltype(tag)::type;
                std::size_t longest = 0;
                if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
                    longest = BitSetLayout<E>::get().longestShortView();
                } else {
                    longest = std::max(membersByValue<E>().longest(), kUnknownCodeText.size() + kHexRoom + 1);
                }
                // The last piece is copied in fixed moves of up to kPadding bytes.
                room[i] = longest + kPadding;
            });
        }
        return room;
    }();
    return rooms[type];
}

std::size_t longestShortViewRoom() {
    std::size_t longest = 0;
    for (std::size_t type = 0; type < kTypeCount; ++type) longest = std::max(longest, shortViewRoom(type));
    return longest;
}

namespace {

template <typename E>
char* writeShortViewOf(char* to, unsigned long long bits) {
    ShortViewWriter text(to);
    if constexpr (gfx::valueKind<E>() == gfx::ValueKind::BitSet) {
        if (const ByValue::Named* named = calledMember<E>(bits)) {
            text.add(named->shortText);
            return text.finish();
        }
    }
    // A code type's view is its one entry: the member's name, which is what it is called, or its
    // number.
    visitFields<E, true>(
        bits, [&](const auto& piece) __attribute__((always_inline)) { text.add(piece); });
    return text.finish();
}

}  // namespace

char* writeShortView(char* to, std::size_t type, unsigned long long bits) {
    // A function of its own for each type, rather than one for all: each keeps to the registers its
    // own type's view needs.
    using Writer = char* (*)(char*, unsigned long long);
    static constexpr std::array<Writer, kTypeCount> kWriters = [] {
        std::array<Writer, kTypeCount> writers{};
        std::size_t at = 0;
        gfx::forEachType([&](auto tag) { writers[at++] = &writeShortViewOf<typename decltype(tag)::type>; });
        return writers;
    }();
    return kWriters[type](to, bits);
}

void appendShortView(std::string& out, std::size_t type, unsigned long long bits) {
    // Written on the stack and appended once, so a short view of a few bytes makes no allocation.
    char room[1024];
    if (shortViewRoom(type) <= sizeof room) {
        out.append(room, static_cast<std::size_t>(writeShortView(room, type, bits) - room));
        return;
    }
    const std::size_t size = out.size();
    out.resize(size + shortViewRoom(type));
    char* const start = out.data() + size;
    out.resize(size + static_cast<std::size_t>(writeShortView(start, type, bits) - start));
}

std::string shortView(std::size_t type, unsigned long long bits) {
    std::string out;
    appendShortView(out, type, bits);
    return out;
}

}  // namespace gfxcommon
