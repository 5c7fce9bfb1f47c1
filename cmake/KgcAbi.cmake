# The ABI baseline: abidw's description of the shared object (types, enumerators, functions), one
# file per target architecture under abi/. The check compares a fresh build with it and fails on
# any difference; the update rewrites it, for a change of interface that is meant.
#
#   cmake --build --preset default --target abi-check     (armhf: --preset armhf)
#   cmake --build --preset default --target abi-update
find_program(KGC_ABIDW abidw)
find_program(KGC_ABIDIFF abidiff)
if(NOT KGC_ABIDW OR NOT KGC_ABIDIFF)
    message(STATUS "abigail-tools not found: no ABI check")
    return()
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(KGC_ABI_ARCH armhf)
else()
    set(KGC_ABI_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(KGC_ABI_BASELINE "${PROJECT_SOURCE_DIR}/abi/${KGC_LIBRARY_NAME}-${KGC_ABI_ARCH}.abi")

add_custom_target(abi-update
    COMMAND ${KGC_ABIDW} --no-corpus-path --no-show-locs --out-file ${KGC_ABI_BASELINE}
        $<TARGET_FILE:korvane-graphics-common>
    DEPENDS korvane-graphics-common
    COMMENT "Writing the ABI baseline ${KGC_ABI_BASELINE}")

if(EXISTS "${KGC_ABI_BASELINE}")
    set(kgc_abi_check_command ${KGC_ABIDIFF} --no-show-locs ${KGC_ABI_BASELINE} $<TARGET_FILE:korvane-graphics-common>)
    add_custom_target(abi-check
        COMMAND ${kgc_abi_check_command}
        DEPENDS korvane-graphics-common
        COMMENT "Comparing the library with the ABI baseline ${KGC_ABI_BASELINE}")
    # A sanitizer build links its runtime in, which is not the shipped object's interface.
    if(KGC_BUILD_TESTS AND NOT KGC_SANITIZE)
        add_test(NAME Abi.MatchesTheBaseline COMMAND ${kgc_abi_check_command})
    endif()
else()
    message(STATUS "No ABI baseline for ${KGC_ABI_ARCH} yet: build the abi-update target to write one")
endif()
