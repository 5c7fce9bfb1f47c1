// The choice of a scan path and the switch that runs a target's code: the one place that knows
// which targets a build has. A new target adds its header under simd/, the test of whether a
// compiler can build it (simd/blocks.h), its ScanPath, and one case in onTarget here; the scan
// itself (annotate_scan.h) does not change.

#include "simd.h"

#include <cstdlib>

#include "annotate.h"
#include "annotate_scan.h"
#include "simd/blocks.h"
#include "simd/portable.h"
#include "values.h"

#if GFXCOMMON_HAS_X86_TARGETS
#include "simd/avx2.h"
#include "simd/sse2.h"
#endif
#if GFXCOMMON_HAS_NEON_TARGET
#include "simd/neon.h"
#endif

namespace gfxcommon {

namespace {

// Calls run(Target{}) with the target of `path`, or of the portable path
// when this build holds no code of its own for `path`.
template <typename Run>
[[gnu::always_inline]] inline decltype(auto) onTarget(ScanPath path, Run&& run) {
    switch (path) {
#if GFXCOMMON_HAS_X86_TARGETS
        case ScanPath::Avx2:
            return run(simd::avx2::Target{});
        case ScanPath::Sse2:
            return run(simd::sse2::Target{});
#endif
#if GFXCOMMON_HAS_NEON_TARGET
        case ScanPath::Neon:
            return run(simd::neon::Target{});
#endif
        default:
            return run(simd::portable::Target{});
    }
}

// Whether this build holds the path's code: onTarget gives it its own target.
bool builtWith(ScanPath path) {
    return onTarget(path, [](auto target) { return decltype(target)::kPath; }) == path;
}

ScanPath bestScanPath() {
    static const ScanPath best = [] {
#if GFXCOMMON_HAS_X86_TARGETS
        __builtin_cpu_init();
        // The AVX2 target is compiled with BMI1 and BMI2 too, which every AVX2 processor has.
        const bool avx2 =
            __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        if (avx2) return ScanPath::Avx2;
#endif
        for (const ScanPath path : kScanPaths) {
            if (path != ScanPath::Avx2 && builtWith(path)) return path;
        }
        return ScanPath::Portable;
    }();
    return best;
}

}  // namespace

bool canScanWith(ScanPath path) {
    return path == ScanPath::Avx2 ? bestScanPath() == ScanPath::Avx2 : builtWith(path);
}

std::string_view scanPathName(ScanPath path) {
    switch (path) {
        case ScanPath::Avx2:
            return "avx2";
        case ScanPath::Sse2:
            return "sse2";
        case ScanPath::Neon:
            return "neon";
        case ScanPath::Portable:
            return "portable";
    }
    return {};
}

std::string scanPathChoices() {
    std::string names;
    for (std::size_t i = 0; i < std::size(kScanPaths); ++i) {
        names += (i == 0                           ? ""
                  : i + 1 == std::size(kScanPaths) ? " or "
                                                   : ", ") +
                 std::string(scanPathName(kScanPaths[i]));
    }
    return names;
}

std::string scanPathRefusal() {
    const char* const forced = std::getenv("GFXCOMMON_SIMD");
    if (forced == nullptr || *forced == '\0') return {};
    for (const ScanPath path : kScanPaths) {
        if (scanPathName(path) == forced) return {};
    }
    return "GFXCOMMON_SIMD=" + shown(forced) + " names no scan path; it takes " + scanPathChoices() +
           " (a path the build or the processor lacks gives way to the best it has)";
}

ScanPath scanPath() {
    static const ScanPath chosen = [] {
        if (const char* const forced = std::getenv("GFXCOMMON_SIMD")) {
            for (const ScanPath path : kScanPaths) {
                if (scanPathName(path) == forced && canScanWith(path)) return path;
            }
        }
        return bestScanPath();
    }();
    return chosen;
}

std::size_t countNewlines(ScanPath path, const char* data, std::size_t size) {
    return onTarget(path, [&](auto target) { return decltype(target)::count(data, size, '\n'); });
}

JsonStringStop jsonStringStopOn(ScanPath path) {
    return onTarget(path, [](auto target) -> JsonStringStop { return &decltype(target)::stringStop; });
}

// The annotator's entries to its targets' code.
struct ScanChoice {
    template <typename Target>
    static void annotate(Annotator& annotator, Output& out, std::string_view line) {
        Target::compiled([&]() __attribute__((always_inline)) { annotator.annotateOn<Target>(out, line); });
    }
};

void Annotator::annotate(Output& out, std::string_view line) {
    onTarget(path_, [&](auto target) { ScanChoice::annotate<decltype(target)>(*this, out, line); });
}

bool Annotator::valueAt(std::string_view line, std::size_t separator, Candidate& candidate) {
    return onTarget(path_, [&](auto target) { return spanValueAt<decltype(target)>(line, separator, candidate); });
}

const KeySet::Entry* KeySet::keyNamedBefore(ScanPath path, std::string_view line, std::size_t end) const {
    return onTarget(path, [&](auto target) { return this->keyNamedBefore<decltype(target)>(line, end); });
}

void Annotator::classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks) const {
    onTarget(path_,
             [&](auto target) { decltype(target)::classify(text, from, blocks, masks, keys_->separatorFilter()); });
}

}  // namespace gfxcommon
