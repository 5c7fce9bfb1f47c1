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

// An #include of a file that does not exist is fatal: compilation ends here, at one error whose
// file name is the message, before the headers' C++17 code.
#if !defined(__cplusplus) || __cplusplus < 201703L
#include <korvane-graphics-common needs C++17 or later: compile with -std=c++17 (with CMake, link korvane::graphics-common, which asks for C++17 itself)>
#endif

// An installed library serves the standard library it was built for (detail/standard_library.h):
// a program built with the other one stops here, instead of at a link error.
#include <cstddef>

#include <korvane/hardware/graphics/common/1.0/detail/standard_library.h>
#if defined(KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX)
#if KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX && !defined(_LIBCPP_VERSION)
#error \
    "this install of korvane-graphics-common was built for libc++ (-stdlib=libc++): build this program with -stdlib=libc++ too, or use an install of the library built with libstdc++"
#elif !KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX && defined(_LIBCPP_VERSION)
#error \
    "this install of korvane-graphics-common was built for libstdc++: build this program without -stdlib=libc++, or use an install of the library built with clang++ -stdlib=libc++ (the clang-libcxx preset)"
#endif
#endif

#if defined(__GNUC__) || defined(__clang__)
#define KORVANE_GFX_EXPORT __attribute__((visibility("default")))
#else
#define KORVANE_GFX_EXPORT
#endif

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_EXPORT_H
