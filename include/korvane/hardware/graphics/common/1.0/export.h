// Symbol visibility for the korvane.hardware.graphics.common@1.0 shared object.
//
// The library is compiled with hidden visibility by default; only declarations marked
// KORVANE_GFX_EXPORT become part of the dynamic symbol table. For a consumer the attribute is
// harmless: it only restates the default visibility of a declaration it imports.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define KORVANE_GFX_EXPORT __attribute__((visibility("default")))
#else
#define KORVANE_GFX_EXPORT
#endif

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H
