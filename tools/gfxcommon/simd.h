// The scan paths of `gfxcommon annotate`: which of them this build and processor have, and the one
// a run takes. Each path is a target of block operations (simd/portable.h, sse2.h, avx2.h,
// neon.h), over which the scan is written once (annotate_scan.h); simd.cpp holds the choice and the
// one switch that runs a target's code. x86-64 builds have SSE2, which every such processor has,
// and AVX2, taken when the processor reports it; aarch64 builds have NEON; every build has the
// portable path, which is all that armhf and WebAssembly take.
//
//   GFXCOMMON_SIMD=avx2|sse2|neon|portable gfxcommon annotate LOG   forces a path, for tests and figures

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H

#include <cstddef>
#include <string>
#include <string_view>

namespace gfxcommon {

// How the annotator scans a block of a log.
enum class ScanPath { Portable, Sse2, Avx2, Neon };

// Every path, best first, as GFXCOMMON_SIMD names them.
inline constexpr ScanPath kScanPaths[] = {ScanPath::Avx2, ScanPath::Sse2, ScanPath::Neon, ScanPath::Portable};

// The path of this run: the one GFXCOMMON_SIMD names, when this build and the processor have it,
// else the best they have. Read once.
ScanPath scanPath();

// "avx2", "sse2", "neon" or "portable".
std::string_view scanPathName(ScanPath path);

// The names, for the help: "avx2, sse2, neon or portable".
std::string scanPathChoices();

// Whether this build and the processor can take `path`.
bool canScanWith(ScanPath path);

// "" when GFXCOMMON_SIMD is unset or empty or names a path; else the message that refuses its value,
// with the values it takes.
std::string scanPathRefusal();

// How many of the `size` bytes at `data` are '\n', on the path.
std::size_t countNewlines(ScanPath path, const char* data, std::size_t size);

// The function that finds, on the path, the first of the `size` bytes at `data` that ends a JSON
// string's plain run (a quote, a backslash or a control character), or gives `size`: chosen once
// for a line, called for each of its strings.
using JsonStringStop = std::size_t (*)(const char* data, std::size_t size);
JsonStringStop jsonStringStopOn(ScanPath path);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H
