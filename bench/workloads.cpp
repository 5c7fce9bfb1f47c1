/*
 * Builds the lists of values the benchmarks render, and for each list a set of competing
 * implementations wrapped behind one shape: run everything, do one item, or give all texts for
 * checking. Four small adapters turn a plain callable into that shape, differing in where the
 * result goes: a new string, a reused string, a stack buffer, or a number. Each workload puts the
 * library first, because its texts are the reference in the agreement check and the source the
 * floors copy from. Everything is built once on first use and then shared read-only; callers run
 * the agreement check before they measure.
 */
#include "workloads.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/fmt.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include "alternatives.h"
#include "baseline.h"

namespace workloads {
namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using gfx::Bits;
using gfx::BufferUsage;
using gfx::Dataspace;

// Keeps a finished text alive as far as the optimiser can tell.
inline void escape(const void* p) {
    // The empty asm emits no instruction, but taking the pointer as input and clobbering memory
    // makes the compiler assume the text is read here. Without it, the writes that build an
    // otherwise unused text could be removed.
    asm volatile("" : : "g"(p) : "memory");
}

// An implementation from one(i), which renders item i where the workload puts its texts, and
// textOf(v), which gives the text of value v for the fairness check.
template <typename V, typename One, typename TextOf>
Impl implementation(std::string name, std::shared_ptr<const std::vector<V>> values, One one, TextOf textOf) {
    // Both closures hold their own copy of `one`, and the value list is held through a shared
    // pointer, so an Impl stays usable after the function that built the list has returned.
    return Impl{std::move(name),
                [values, one] {
                    // The sum gives every call a result that is used; callers print it or hand it
                    // to DoNotOptimize.
                    std::size_t total = 0;
                    for (std::size_t i = 0; i < values->size(); ++i) total += one(i);
                    return total;
                },
                one,
                [values, textOf] {
                    std::vector<std::string> texts;
                    for (const V& v : *values) texts.push_back(textOf(v));
                    return texts;
                }};
}

// An implementation that returns each text as a new std::string.
template <typename V, typename Render>
Impl returning(std::string name, std::shared_ptr<const std::vector<V>> values, Render render) {
    // The string is created and destroyed inside the call, so any allocation and release it needs
    // is part of the measured cost.
    auto one = [values, render](std::size_t i) {
        const std::string text = render((*values)[i]);
        escape(text.data());
        return text.size();
    };
    // `render` doubles as textOf, so the check exercises the same function that is measured.
    return implementation(std::move(name), values, one, render);
}

// An implementation that appends each text to one reused string (cleared before each text).
template <typename V, typename Append>
Impl appending(std::string name, std::shared_ptr<const std::vector<V>> values, Append append) {
    // The closure is copied into both `run` and `one`; the shared pointer makes all copies use the
    // same string, and lets a const closure change it. Calls of one implementation must therefore
    // not overlap.
    auto out = std::make_shared<std::string>();
    // Room is taken ahead, so texts up to 4096 characters do not make the string grow while it is
    // being measured.
    out->reserve(4096);
    auto one = [values, append, out](std::size_t i) {
        out->clear();
        append(*out, (*values)[i]);
        escape(out->data());
        return out->size();
    };
    // The check appends to a fresh string of its own, so it leaves the reused one alone.
    return implementation(std::move(name), values, one, [append](const V& v) {
        std::string text;
        append(text, v);
        return text;
    });
}

// An implementation that writes each text into one buffer on the stack; `write` returns the end.
template <typename V, typename Write>
Impl writing(std::string name, std::shared_ptr<const std::vector<V>> values, Write write) {
    auto one = [values, write](std::size_t i) {
        // Several writers ignore the end pointer they are given (the memcpy floor and the fmt
        // ones), so every text of a workload that uses this adapter must fit in 2048 bytes.
        // Enlarge the buffer here and in the check below before adding longer texts.
        char buffer[2048];
        const char* end = write(buffer, buffer + sizeof buffer, (*values)[i]);
        escape(buffer);
        return static_cast<std::size_t>(end - buffer);
    };
    return implementation(std::move(name), values, one, [write](const V& v) {
        char buffer[2048];
        // The string is built from a pointer pair, so no terminating null is needed, but `write`
        // has to return a `char*` like `buffer` for the constructor to match.
        return std::string(buffer, write(buffer, buffer + sizeof buffer, v));
    });
}

// The floors: the library's finished texts copied where the workload puts its texts.
using Texts = std::shared_ptr<const std::vector<std::string>>;

// Floors iterate over the finished texts instead of the original values; since the texts were made
// in list order, item i is the same item in both.
Impl floorReturning(const Texts& texts) {
    return returning("floor", texts, [](const std::string& text) { return std::string(text); });
}

Impl floorAppending(const Texts& texts) {
    return appending("floor", texts, [](std::string& out, const std::string& text) { out.append(text); });
}

Impl floorWriting(const Texts& texts) {
    return writing("floor memcpy", texts, [](char* first, char*, const std::string& text) {
        std::memcpy(first, text.data(), text.size());
        return first + text.size();
    });
}

// Moves the list into a const vector that all implementations of a workload co-own, so none can
// alter what another one measures.
template <typename V>
std::shared_ptr<const std::vector<V>> shared(std::vector<V> values) {
    return std::make_shared<const std::vector<V>>(std::move(values));
}

// Renders the texts once, while the workload is being built, so the floors pay only for the copy
// when they are run.
Texts textsOf(const Impl& impl) {
    return std::make_shared<const std::vector<std::string>>(impl.texts());
}

// Flag-set texts of E: the library, the member loop a user would write, the stream baseline.
template <typename E>
Workload flagSets(std::string name, std::vector<Bits<E>> list) {
    const auto values = shared(std::move(list));
    // Must come before the rest: its texts feed the floor, and it has to stay first in the list
    // because firstMismatch takes the front implementation as the reference.
    Impl library = returning("library", values, [](Bits<E> v) { return gfx::toString<E>(v); });
    const Texts texts = textsOf(library);
    return Workload{
        std::move(name),
        values->size(),
        {library, returning("loop+to_chars", values, [](Bits<E> v) { return alternatives::loopText<E>(v); }),
         returning("loop+buffer", values, [](Bits<E> v) { return alternatives::bufferedLoopText<E>(v); }),
         returning("baseline", values, [](Bits<E> v) { return baseline::flagSetText<E>(v); }), floorReturning(texts)}};
}

// Appending flag-set texts of E to a reused string and writing them into a stack buffer, against
// copying the finished texts into the same places, and against appending a toString result.
template <typename E>
Workload placedFlagSets(std::string name, std::vector<Bits<E>> list) {
    const auto values = shared(std::move(list));
    // Appending plays the reference role here, so the toChars and fmt forms are checked against
    // the appended texts.
    Impl append = appending("library", values, [](std::string& out, Bits<E> v) { gfx::appendTo<E>(out, v); });
    const Texts texts = textsOf(append);
    return Workload{
        std::move(name),
        values->size(),
        {append, floorAppending(texts),
         appending("+= toString", values, [](std::string& out, Bits<E> v) { out += gfx::toString<E>(v); }),
         writing("toChars", values,
                 [](char* first, char* last, Bits<E> v) { return gfx::toChars<E>(first, last, v).ptr; }),
         floorWriting(texts),
         writing("fmt flagSet", values,
                 [](char* first, char*, Bits<E> v) { return fmt::format_to(first, "{}", gfx::flagSet<E>(v)); }),
         writing("fmt toString", values,
                 [](char* first, char*, Bits<E> v) { return fmt::format_to(first, "{}", gfx::toString<E>(v)); }),
         writing("fmt string_view floor", shared(std::vector<std::string>(*texts)),
                 [](char* first, char*, const std::string& text) {
                     // The view copies nothing, so what remains is fmt's own handling of the
                     // format string and its copy of the characters.
                     return fmt::format_to(first, "{}", std::string_view(text));
                 })}};
}

// This and the two functions below give every enum type the same signature, so their addresses can
// sit in one table. The cast back to E drops the zero-extended upper bits: for a 32-bit signed
// type, 0xFFFFFFFE becomes -2 again.
template <typename E>
std::string librarySingleValue(unsigned long long v) {
    return gfx::toString(static_cast<E>(v));
}
template <typename E>
std::string switchSingleValue(unsigned long long v) {
    return alternatives::switchText(static_cast<E>(v));
}
template <typename E>
std::string baselineSingleValue(unsigned long long v) {
    return baseline::singleValueText(static_cast<E>(v));
}

// The single-value functions of every type, indexed in the order of gfx::forEachType.
template <typename List>
struct SingleValueRenderers;
// Matching on the type list recovers the pack E..., and each table expands it in order, so slot n
// belongs to the n-th type of the list. The index counted in singleValues relies on that.
template <typename... E>
struct SingleValueRenderers<gfx::TypeList<E...>> {
    using Render = std::string (*)(unsigned long long);
    static constexpr Render kLibrary[] = {&librarySingleValue<E>...};
    static constexpr Render kSwitch[] = {&switchSingleValue<E>...};
    static constexpr Render kBaseline[] = {&baselineSingleValue<E>...};
};

// Single values of the code types (PixelFormat, ColorMode, ColorTransform, Hdr): every member value
// and as many values that no member has, so that named and unnamed values are equally represented.
Workload singleValues() {
    std::vector<std::pair<int, unsigned long long>> list;
    int type = 0;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        using U = gfx::UnsignedBits<E>;
        constexpr bool isCodeType = std::is_same_v<E, gfx::PixelFormat> || std::is_same_v<E, gfx::ColorMode> ||
                                    std::is_same_v<E, gfx::ColorTransform> || std::is_same_v<E, gfx::Hdr>;
        // The lambda is instantiated for every type; for the others this block is discarded and
        // adds no items.
        if constexpr (isCodeType) {
            std::size_t named = 0;
            for (const auto& member : gfx::members<E>()) {
                list.emplace_back(type, static_cast<U>(member.value));
                ++named;
            }
            // Unnamed values: above every member value, with the top bit set, and one below.
            for (std::size_t i = 0; i < named; ++i) {
                // With a 32-bit U, i = 0, 1, 2, 3 give 0x7000, 0xFFFFFFFE, 0x7002, 0xFFFFFFFC.
                // Nothing here compares them with the members, so a member added in either range
                // would upset the even split of named and unnamed.
                const U unnamed = i % 2 == 0 ? static_cast<U>(U{0x7000} + i) : static_cast<U>(~U{0} - i);
                list.emplace_back(type, unnamed);
            }
        }
        // Counted for skipped types too, outside the `if constexpr`. If it moved inside, the types
        // after a skipped one would get a slot too low and be rendered as a different type.
        ++type;
    });
    using Renderers = SingleValueRenderers<gfx::Types>;
    using Item = std::pair<int, unsigned long long>;
    const auto values = shared(std::move(list));
    // `item.first` picks the table slot and `item.second` holds the bits. The switch and the
    // baseline go through the same kind of indirect call, so that overhead weighs on all three
    // alike; the floor has none.
    Impl library =
        returning("library", values, [](const Item& item) { return Renderers::kLibrary[item.first](item.second); });
    return Workload{
        "single_values",
        values->size(),
        {library,
         returning("switch", values, [](const Item& item) { return Renderers::kSwitch[item.first](item.second); }),
         returning("baseline", values, [](const Item& item) { return Renderers::kBaseline[item.first](item.second); }),
         floorReturning(textsOf(library))}};
}

Workload hexStrings() {
    std::vector<int> list;
    std::mt19937 random(12345);
    // The fixed seed repeats the same values on each run. Shifting by 0 to 31 spreads the number
    // of digits, where unshifted draws would nearly all have seven or eight: 0x89ABCDEF shifted by
    // 12 is 0x89ABC, five digits. An unshifted draw with its top bit set becomes a negative int.
    for (int i = 0; i < 1024; ++i) list.push_back(static_cast<int>(random() >> (random() % 32)));
    // Forces the special case in: zero is written as "0" with no prefix, and the random draws
    // might not contain it.
    list[0] = 0;
    const auto values = shared(std::move(list));
    Impl library = returning("library", values, [](int v) { return korvane::hardware::details::toHexString(v, true); });
    return Workload{"to_hex_string",
                    values->size(),
                    {library, returning("to_chars", values, [](int v) { return alternatives::hexText(v); }),
                     returning("fmt", values, [](int v) { return alternatives::fmtHexText(v); }),
                     returning("baseline", values, [](int v) { return baseline::toHexString(v, true); }),
                     floorReturning(textsOf(library))}};
}

// Numbers as a log holds them, read back: a format, a usage, a dataspace and a transform, each as
// a random value of its kind.
Workload parsedNumbers() {
    std::vector<std::string> list;
    std::mt19937_64 random(2026);
    const auto hex = [](unsigned long long value) {
        // The longest text is "0x", 16 digits and the null, 19 bytes in all.
        char text[24];
        std::snprintf(text, sizeof text, "%#llx", value);
        return std::string(text);
    };
    // Each round adds four numbers, 1024 altogether. The decimal ones have no leading zeros, which
    // strtoull with base 0 would take as octal.
    for (int i = 0; i < 256; ++i) {
        list.push_back(std::to_string(random() % 65536));
        // The shift binds tighter than the or, so bit 63 is set in each of these and the text has
        // all 16 hex digits.
        list.push_back(hex(random() | 1ULL << 63));
        // The shift leaves 31 bits and bit 30 is forced on, giving 0x40000000 to 0x7FFFFFFF: eight
        // digits, and still positive as an int.
        list.push_back(hex(random() >> 33 | 1ULL << 30));
        list.push_back(std::to_string(random() % 16));
    }
    const auto values = shared(std::move(list));
    // `values` is captured by reference here, but the inner closure copies the shared pointer, so
    // the Impl it returns does not depend on this function's locals.
    const auto reading = [&values](std::string name, auto read) {
        // No text is made, so the measured call returns the number itself, and `run` adds the
        // numbers up as a mere checksum that may wrap. For the check, each number is turned into
        // decimal text.
        return implementation(
            std::move(name), values,
            [values, read](std::size_t i) { return static_cast<std::size_t>(read((*values)[i])); },
            [read](const std::string& text) { return std::to_string(read(text)); });
    };
    // All four kinds are read as BufferUsage, whose bits are an unsigned long long and so can hold
    // the numbers with bit 63 set.
    return Workload{
        "parse_numbers",
        values->size(),
        {reading("library", [](const std::string& text) { return gfx::parseNumber<BufferUsage>(text).bits; }),
         reading("from_chars", alternatives::numberFromChars), reading("strtoull", alternatives::numberStrtoull)}};
}

int ds(Dataspace d) {
    return static_cast<int>(d);
}
// Yields a plain integer, so members can be or-ed with one another and with raw bits.
unsigned long long bu(BufferUsage u) {
    return static_cast<unsigned long long>(u);
}

}  // namespace

// Typical dataspaces of a dump: most are exactly a named combination.
std::vector<int> namedDataspaces() {
    // The last two entries are the extremes: 0 has no bit set, while -1 has all of them, so every
    // member is contained in it and the text is the longest.
    return {ds(Dataspace::V0_SRGB),
            ds(Dataspace::V0_SRGB_LINEAR),
            ds(Dataspace::V0_SCRGB),
            ds(Dataspace::V0_BT709),
            ds(Dataspace::V0_JFIF),
            ds(Dataspace::V0_BT601_625),
            ds(Dataspace::V0_BT601_525),
            ds(Dataspace::DCI_P3),
            ds(Dataspace::DISPLAY_P3),
            ds(Dataspace::ADOBE_RGB),
            ds(Dataspace::BT2020),
            ds(Dataspace::BT2020_PQ),
            ds(Dataspace::SRGB),
            ds(Dataspace::SRGB_LINEAR),
            ds(Dataspace::DEPTH),
            ds(Dataspace::SENSOR),
            0,
            -1};
}

// Field combinations that no member names: a standard, transfer and range drawn at random (seeded).
std::vector<int> unnamedDataspaces() {
    std::vector<int> values;
    std::mt19937 random(2026);
    // Stops at 18 to match the length of namedDataspaces. Draws that are rejected are replaced,
    // but repeated values are kept.
    while (values.size() < 18) {
        // The three fields occupy bits 16-19, 22-25 and 27-28 and cannot overlap. Draws of 1, 2
        // and 1 give 0x10000 | 0x800000 | 0x8000000 = 0x8810000.
        const int value = static_cast<int>((random() % 12) << 16 | (random() % 9) << 22 | (random() % 4) << 27);
        const bool named = [&] {
            for (const auto& member : gfx::members<Dataspace>()) {
                // Only an exact match counts as named. A value that merely contains the bits of
                // some members is kept, and those are the ones that take several pieces to write.
                if (static_cast<int>(member.value) == value) return true;
            }
            return false;
        }();
        if (!named) values.push_back(value);
    }
    return values;
}

std::vector<unsigned long long> typicalUsages() {
    // The entry near the end with two literals sets bits 28 and 48 directly, the second lying
    // beyond 32 bits; the final 0 covers the empty set.
    return {bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::GPU_RENDER_TARGET) | bu(BufferUsage::COMPOSER_OVERLAY),
            bu(BufferUsage::CPU_READ_OFTEN) | bu(BufferUsage::CPU_WRITE_OFTEN) | bu(BufferUsage::GPU_TEXTURE),
            bu(BufferUsage::CPU_READ_RARELY) | bu(BufferUsage::CPU_WRITE_RARELY) | bu(BufferUsage::GPU_TEXTURE) |
                bu(BufferUsage::COMPOSER_CLIENT_TARGET),
            bu(BufferUsage::CAMERA_OUTPUT) | bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::CPU_READ_OFTEN),
            bu(BufferUsage::CAMERA_INPUT) | bu(BufferUsage::CAMERA_OUTPUT),
            bu(BufferUsage::VIDEO_ENCODER) | bu(BufferUsage::GPU_RENDER_TARGET),
            bu(BufferUsage::VIDEO_DECODER) | bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::PROTECTED),
            bu(BufferUsage::COMPOSER_CURSOR) | bu(BufferUsage::CPU_WRITE_OFTEN),
            bu(BufferUsage::GPU_DATA_BUFFER) | bu(BufferUsage::CPU_READ_OFTEN),
            bu(BufferUsage::SENSOR_DIRECT_DATA) | bu(BufferUsage::CPU_READ_OFTEN),
            bu(BufferUsage::GPU_TEXTURE) | bu(BufferUsage::VENDOR_MASK_HI),
            bu(BufferUsage::GPU_RENDER_TARGET) | 0x10000000ULL | 0x1000000000000ULL,
            0};
}

namespace {

std::vector<int> smallCodes() {
    std::vector<int> values;
    // 0 to 7 are all the combinations of the three lowest bits.
    for (int v = 0; v < 8; ++v) values.push_back(v);
    return values;
}

std::vector<Workload> build() {
    std::vector<Workload> list;
    list.push_back(flagSets<Dataspace>("dataspace_flags", namedDataspaces()));
    list.push_back(flagSets<Dataspace>("dataspace_unnamed_flags", unnamedDataspaces()));
    list.push_back(flagSets<BufferUsage>("buffer_usage_flags", typicalUsages()));
    list.push_back(flagSets<gfx::Transform>("transform_flags", smallCodes()));
    list.push_back(singleValues());
    list.push_back(hexStrings());
    list.push_back(placedFlagSets<Dataspace>("dataspace_placed", namedDataspaces()));
    list.push_back(placedFlagSets<BufferUsage>("buffer_usage_placed", typicalUsages()));
    list.push_back(parsedNumbers());
    return list;
}

}  // namespace

const std::vector<Workload>& all() {
    // Built on the first call and kept until exit. bench_main registers closures that hold
    // references to these workloads and implementations and runs them later, so the list must not
    // be changed or rebuilt.
    static const std::vector<Workload> list = build();
    return list;
}

std::string firstMismatch() {
    for (const Workload& workload : all()) {
        const auto expected = workload.impls.front().texts();
        for (const Impl& impl : workload.impls) {
            // The reference is rendered a second time and compared with itself too, so a text that
            // differs from call to call is reported as well.
            const auto texts = impl.texts();
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // The length test comes first, so a list that is too short counts as a mismatch
                // and is never read past its end.
                if (i >= texts.size() || texts[i] != expected[i]) {
                    return workload.name + " item " + std::to_string(i) + ": library \"" + expected[i] + "\", " +
                           impl.name + " \"" + (i < texts.size() ? texts[i] : std::string("(none)")) + "\"";
                }
            }
        }
    }
    // An empty result means agreement; bench_main prints anything else and exits before measuring.
    return {};
}

}  // namespace workloads
