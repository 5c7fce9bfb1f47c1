// Which C++ standard library the installed shared object was built for. Its exported signatures
// name std::string, which each standard library mangles its own way, so a program built with the
// other one cannot link against it. The install writes the answer here; a source tree, whose
// library is built with the program, leaves it open.
//
// Not meant to be included directly; export.h includes it.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_STANDARD_LIBRARY_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_STANDARD_LIBRARY_H

// KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX: 1 for libc++, 0 for libstdc++, undefined when open.

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_STANDARD_LIBRARY_H
