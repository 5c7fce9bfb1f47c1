// The command's vector code, chosen in one place. x86-64 has SSE2 in every processor, so it is
// compiled in; AVX2 is chosen at run time, once, from what the processor reports, and its functions
// are marked with a target attribute (not compiled from a file built with -mavx2, whose inline
// library code the linker could hand to the baseline path). Every other target (armhf, aarch64,
// WebAssembly) takes the portable path.
//
//   GFXCOMMON_SIMD=avx2|sse2|portable gfxcommon annotate LOG   forces a path, for tests and figures

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H

#include <string>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GFXCOMMON_SSE2 1
#define GFXCOMMON_AVX2 1
#include <immintrin.h>
#define GFXCOMMON_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define GFXCOMMON_SSE2 0
#define GFXCOMMON_AVX2 0
#endif

namespace gfxcommon {

// How the annotator scans a block of a log.
enum class ScanPath { Portable, Sse2, Avx2 };

// The path of this run: the one GFXCOMMON_SIMD names, when this build and the processor have it,
// else the best they have. Read once.
ScanPath scanPath();

// "avx2", "sse2" or "portable".
std::string_view scanPathName(ScanPath path);

// Whether this build and the processor can take `path`.
bool canScanWith(ScanPath path);

// "" when GFXCOMMON_SIMD is unset or empty or names a path; else the message that refuses its value,
// with the values it takes.
std::string scanPathRefusal();

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_SIMD_H
