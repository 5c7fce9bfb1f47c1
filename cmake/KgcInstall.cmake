# Install rules: headers, the shared object and its companion archive, the gfxcommon command, a CMake package
# (find_package(korvane-graphics-common CONFIG) -> korvane::graphics-common) and a pkg-config file.
include(CMakePackageConfigHelpers)

# The standard library the object is built for: the installed headers say so (below), and fmt.h's
# users of a libc++ build get fmt header-only, since a distribution's compiled fmt is libstdc++'s.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <cstddef>\n#ifndef _LIBCPP_VERSION\n#error\n#endif\nint main() {}"
    KGC_BUILT_FOR_LIBCXX)
if(KGC_BUILT_FOR_LIBCXX)
    set(kgc_libcxx 1)
else()
    set(kgc_libcxx 0)
endif()
if(KGC_BUILT_FOR_LIBCXX)
    set(KGC_FMT_TARGET fmt::fmt-header-only)
    set(KGC_FMT_PC_CFLAGS "Cflags: -DFMT_HEADER_ONLY")
else()
    set(KGC_FMT_TARGET fmt::fmt)
    set(KGC_FMT_PC_CFLAGS "")
endif()

set(KGC_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/korvane-graphics-common")

# Components, one Debian package each (KgcPackage.cmake): runtime (the shared object), development
# (what a consumer compiles and links against) and tools (gfxcommon).
install(TARGETS korvane-graphics-common korvane-graphics-common-text EXPORT korvane-graphics-common-targets
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT runtime
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
# Installed stripped to its dynamic symbol table, whatever the build type (the ABI check has its own
# twin with debug information).
if(CMAKE_STRIP)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-all
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:korvane-graphics-common>\"
        COMMAND_ERROR_IS_FATAL ANY)" COMPONENT runtime)
endif()
# The linker script behind -lkorvane-graphics-common (the top-level CMakeLists.txt writes it).
install(FILES "${PROJECT_BINARY_DIR}/libkorvane-graphics-common.so" DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    COMPONENT development)
# Every header but standard_library.h, whose one installed copy is the filled-in one below: installed
# twice, the source copy could win (CMake skips a copy whose file time looks up to date).
install(DIRECTORY include/ DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development
    FILES_MATCHING PATTERN "*.h" PATTERN "standard_library.h" EXCLUDE)
# The installed headers say which standard library the object was built for, so that a program
# built with the other one stops at a message that says so rather than at a link error.
set(kgc_standard_library_header "include/korvane/hardware/graphics/common/1.0/detail/standard_library.h")
file(READ "${kgc_standard_library_header}" kgc_standard_library_text)
string(REPLACE "// KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX: 1 for libc++, 0 for libstdc++, undefined when open."
    "#define KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX ${kgc_libcxx}" kgc_standard_library_text "${kgc_standard_library_text}")
if(NOT kgc_standard_library_text MATCHES "#define KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX ${kgc_libcxx}")
    message(FATAL_ERROR "${kgc_standard_library_header} lacks the line that the install fills in")
endif()
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/installed/standard_library.h" CONTENT "${kgc_standard_library_text}"
    @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/installed/standard_library.h"
    DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/korvane/hardware/graphics/common/1.0/detail" COMPONENT development)
if(TARGET gfxcommon)
    install(TARGETS gfxcommon RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
    # Compressed, as Debian's manual pages are (man reads it so everywhere).
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${KGC_GFXCOMMON_MAN_PAGE}")
    execute_process(COMMAND gzip -9nc "${KGC_GFXCOMMON_MAN_PAGE}" OUTPUT_FILE "${PROJECT_BINARY_DIR}/gfxcommon.1.gz"
        COMMAND_ERROR_IS_FATAL ANY)
    install(FILES "${PROJECT_BINARY_DIR}/gfxcommon.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT tools)
    install(FILES "${KGC_GFXCOMMON_COMPLETION}" DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
        RENAME gfxcommon COMPONENT tools)
endif()

install(EXPORT korvane-graphics-common-targets
    FILE korvane-graphics-commonTargets.cmake
    NAMESPACE korvane::
    DESTINATION "${KGC_CMAKE_INSTALL_DIR}"
    COMPONENT development)
configure_package_config_file(cmake/korvane-graphics-commonConfig.cmake.in
    "${PROJECT_BINARY_DIR}/korvane-graphics-commonConfig.cmake"
    INSTALL_DESTINATION "${KGC_CMAKE_INSTALL_DIR}")
# Same major version: the member values and the symbols are fixed within 1.x.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/korvane-graphics-commonConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/korvane-graphics-commonConfig.cmake"
    "${PROJECT_BINARY_DIR}/korvane-graphics-commonConfigVersion.cmake"
    DESTINATION "${KGC_CMAKE_INSTALL_DIR}"
    COMPONENT development)

# The .pc file finds the prefix from its own place, so the tree can be installed with --prefix or
# moved; absolute GNUInstallDirs paths are kept as they are.
file(RELATIVE_PATH KGC_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" KGC_PC_TO_PREFIX "${KGC_PC_TO_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
        set(KGC_PC_${kind} "${CMAKE_INSTALL_${kind}}")
    else()
        set(KGC_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
    endif()
endforeach()
configure_file(cmake/korvane-graphics-common.pc.in "${PROJECT_BINARY_DIR}/korvane-graphics-common.pc" @ONLY)
# fmt.h's users ask for korvane-graphics-common-fmt, which requires fmt's own .pc file too.
configure_file(cmake/korvane-graphics-common-fmt.pc.in "${PROJECT_BINARY_DIR}/korvane-graphics-common-fmt.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/korvane-graphics-common.pc" "${PROJECT_BINARY_DIR}/korvane-graphics-common-fmt.pc"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)

include(KgcPackage)
