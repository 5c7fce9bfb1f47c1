// A few workloads in plain loops, for instruction counting without the harness of workloads.h,
// whose std::function and shared lists add to both sides of every ratio:
//
//   valgrind --tool=callgrind --toggle-collect='measuredRuns*' kgc_bench_lean WORKLOAD IMPL RUNS
//   kgc_bench_lean --list
//
// Each implementation is one function with its text's making inlined into the loop. Before anything
// is counted, every implementation of the workload is checked to give the library's texts.

#include <korvane/hardware/graphics/common/1.0/fmt.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "alternatives.h"
#include "workloads.h"

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;
using gfx::Bits;
using gfx::BufferUsage;
using gfx::Dataspace;
using gfx::PixelFormat;

inline void escape(const void* p) {
    asm volatile("" : : "g"(p) : "memory");
}

const std::vector<int> kNamedDataspaces = workloads::namedDataspaces();
const std::vector<int> kUnnamedDataspaces = workloads::unnamedDataspaces();
const std::vector<unsigned long long> kUsages = workloads::typicalUsages();
const std::vector<int> kFourCharacterFormats = {static_cast<int>(PixelFormat::Y8), static_cast<int>(PixelFormat::Y16),
                                                static_cast<int>(PixelFormat::YV12)};

// The library's texts of the workload being run, made by its first implementation: the floors
// copy them.
std::vector<std::string> finished;

// Makes the text of one value: into `buffer` (returning its end), or into `out` (returning null).
template <typename V>
using Render = char* (*)(char* buffer, std::string& out, V value, std::size_t index);

template <typename V, const std::vector<V>& values, Render<V> render>
std::size_t runs(long count) {
    char buffer[2048];
    std::string out;
    out.reserve(4096);
    std::size_t total = 0;
    for (long run = 0; run < count; ++run) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            out.clear();
            const char* end = render(buffer, out, values[i], i);
            escape(buffer);
            escape(out.data());
            total += end != nullptr ? static_cast<std::size_t>(end - buffer) : out.size();
        }
    }
    return total;
}

template <typename V, const std::vector<V>& values, Render<V> render>
std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < values.size(); ++i) {
        char buffer[2048];
        std::string out;
        const char* end = render(buffer, out, values[i], i);
        all.push_back(end != nullptr ? std::string(static_cast<const char*>(buffer), end) : out);
    }
    return all;
}

template <typename E>
char* flagSetToChars(char* buffer, std::string&, Bits<E> v, std::size_t) {
    return gfx::toChars<E>(buffer, buffer + 2048, v).ptr;
}
template <typename E>
char* flagSetAppendTo(char*, std::string& out, Bits<E> v, std::size_t) {
    gfx::appendTo<E>(out, v);
    return nullptr;
}
template <typename E>
char* flagSetFmt(char* buffer, std::string&, Bits<E> v, std::size_t) {
    return fmt::format_to(buffer, "{}", gfx::flagSet<E>(v));
}
template <typename E>
char* flagSetToString(char*, std::string& out, Bits<E> v, std::size_t) {
    out = gfx::toString<E>(v);
    return nullptr;
}
char* singleToString(char*, std::string& out, int v, std::size_t) {
    out = gfx::toString(static_cast<PixelFormat>(v));
    return nullptr;
}
char* singleSwitch(char*, std::string& out, int v, std::size_t) {
    out = alternatives::switchText(static_cast<PixelFormat>(v));
    return nullptr;
}
char* singleToChars(char* buffer, std::string&, int v, std::size_t) {
    return gfx::toChars(buffer, buffer + 2048, static_cast<PixelFormat>(v)).ptr;
}
template <typename V>
char* floorMemcpy(char* buffer, std::string&, V, std::size_t i) {
    std::memcpy(buffer, finished[i].data(), finished[i].size());
    return buffer + finished[i].size();
}
template <typename V>
char* floorAppend(char*, std::string& out, V, std::size_t i) {
    out.append(finished[i]);
    return nullptr;
}
template <typename V>
char* floorString(char*, std::string& out, V, std::size_t i) {
    out = std::string(finished[i]);
    return nullptr;
}
template <typename V>
char* floorFmt(char* buffer, std::string&, V, std::size_t i) {
    return fmt::format_to(buffer, "{}", std::string_view(finished[i]));
}

// A user's type whose formatter writes a text it already has through fmt's string formatter: the
// least any formatter of a user-defined type costs, rendering aside.
struct FixedText {
    std::string_view text;
};

}  // namespace

template <>
struct fmt::formatter<FixedText> : fmt::formatter<fmt::string_view> {
    template <typename FormatContext>
    auto format(FixedText fixed, FormatContext& context) const -> decltype(context.out()) {
        return fmt::formatter<fmt::string_view>::format(fmt::string_view(fixed.text.data(), fixed.text.size()),
                                                        context);
    }
};

namespace {

template <typename V>
char* floorFmtFormatter(char* buffer, std::string&, V, std::size_t i) {
    return fmt::format_to(buffer, "{}", FixedText{finished[i]});
}

struct Entry {
    const char* workload;
    const char* impl;
    std::size_t (*run)(long count);
    std::vector<std::string> (*texts)();
};

#define KGC_LEAN(WORKLOAD, V, VALUES, IMPL, RENDER)                         \
    Entry {                                                                 \
        WORKLOAD, IMPL, &runs<V, VALUES, RENDER>, &texts<V, VALUES, RENDER> \
    }
// A flag-set workload of E: the library's forms, then the floors of where they put their texts.
#define KGC_LEAN_FLAG_SETS(WORKLOAD, E, VALUES)                                                  \
    KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "toChars", &flagSetToChars<E>),                          \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "floor memcpy", &floorMemcpy<Bits<E>>),              \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "appendTo", &flagSetAppendTo<E>),                    \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "floor append", &floorAppend<Bits<E>>),              \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "fmt flagSet", &flagSetFmt<E>),                      \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "fmt string_view floor", &floorFmt<Bits<E>>),        \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "fmt formatter floor", &floorFmtFormatter<Bits<E>>), \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "toString", &flagSetToString<E>),                    \
        KGC_LEAN(WORKLOAD, Bits<E>, VALUES, "floor string", &floorString<Bits<E>>)

const Entry kEntries[] = {
    KGC_LEAN_FLAG_SETS("dataspace_named", Dataspace, kNamedDataspaces),
    KGC_LEAN_FLAG_SETS("dataspace_unnamed", Dataspace, kUnnamedDataspaces),
    KGC_LEAN_FLAG_SETS("buffer_usage", BufferUsage, kUsages),
    KGC_LEAN("four_character_formats", int, kFourCharacterFormats, "toString", &singleToString),
    KGC_LEAN("four_character_formats", int, kFourCharacterFormats, "switch", &singleSwitch),
    KGC_LEAN("four_character_formats", int, kFourCharacterFormats, "floor string", &floorString<int>),
    KGC_LEAN("four_character_formats", int, kFourCharacterFormats, "toChars", &singleToChars),
    KGC_LEAN("four_character_formats", int, kFourCharacterFormats, "floor memcpy", &floorMemcpy<int>),
};

}  // namespace

extern "C" __attribute__((noinline)) std::size_t measuredRuns(const Entry& entry, long count) {
    return entry.run(count);
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--list") {
        for (const Entry& entry : kEntries) std::printf("%s\t%s\n", entry.workload, entry.impl);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WORKLOAD IMPL RUNS, or %s --list\n", argv[0], argv[0]);
        return 2;
    }
    const Entry* chosen = nullptr;
    for (const Entry& entry : kEntries) {
        if (entry.workload != std::string_view(argv[1])) continue;
        // The workload's first implementation is the library's, whose texts the others must give.
        if (finished.empty()) finished = entry.texts();
        if (entry.texts() != finished) {
            std::fprintf(stderr, "%s %s does not give the library's texts\n", entry.workload, entry.impl);
            return 1;
        }
        if (entry.impl == std::string_view(argv[2])) chosen = &entry;
    }
    if (chosen == nullptr) {
        std::fprintf(stderr, "unknown workload or implementation: %s %s\n", argv[1], argv[2]);
        return 2;
    }
    const long count = std::strtol(argv[3], nullptr, 10);
    chosen->run(1);  // warm-up: first-call costs are not the workload
    std::printf("%s %s items=%zu runs=%ld total=%zu\n", argv[1], argv[2], finished.size(), count,
                measuredRuns(*chosen, count));
    return 0;
}
