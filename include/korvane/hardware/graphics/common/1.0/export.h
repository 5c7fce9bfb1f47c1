// Symbol visibility for the korvane.hardware.graphics.common@1.0 shared object, and the language
// level its headers need.
//
// The library is compiled with hidden visibility by default; only declarations marked
// KORVANE_GFX_EXPORT become part of the dynamic symbol table. For a consumer the attribute is
// harmless: it only restates the default visibility of a declaration it imports.
//
// Every public header includes this one first, so a translation unit compiled for an older standard
// stops at one error that says what to do, instead of a screen of errors from C++17 constructs.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error \
    "korvane-graphics-common needs C++17 or later: compile with -std=c++17 (with CMake, link korvane::graphics-common, which asks for C++17 itself)"
// A missing file is a fatal error: compilation ends here, before the headers' C++17 code.
#include <korvane/hardware/graphics/common/1.0/detail/compilation-stops-here>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define KORVANE_GFX_EXPORT __attribute__((visibility("default")))
#else
#define KORVANE_GFX_EXPORT
#endif

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H
