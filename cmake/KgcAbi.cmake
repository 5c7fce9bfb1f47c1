# The binary interface, held still by two reviewed files under abi/:
#
#   - exported-symbols-<standard library>.txt: the dynamic symbol table (libc++ mangles std::string
#     in its own inline namespace, so each standard library has its own list);
#   - <object>-<target>[-libc++].abi: abidw's description of the object (types, enumerators,
#     function signatures), one per target and standard library. The description is the same for
#     g++ and clang++ where it matters: abidiff finds no difference between their objects.
#
# abidiff runs with --harmless, so that an added enumerator fails the check as surely as a removed
# or revalued one, and with abi/standard-library.suppr, which leaves out the standard library's own
# types (their private layout is the standard library's interface, not ours). The debug information it reads comes from a twin of the shipped object
# (kgc-abi-subject: same sources and flags, plus -g); the shipped object carries none.
#
#   cmake --build --preset default --target abi-check     (armhf: --preset armhf)
#   cmake --build --preset default --target abi-update
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#include <string>\n#ifndef _LIBCPP_VERSION\n#error libstdc++\n#endif\nint main() {}"
    KGC_USES_LIBCXX)
if(KGC_USES_LIBCXX)
    set(KGC_STDLIB libc++)
    set(kgc_abi_suffix "-libc++")
else()
    set(KGC_STDLIB libstdc++)
    set(kgc_abi_suffix "")
endif()
set(KGC_EXPORTED_SYMBOLS "${PROJECT_SOURCE_DIR}/abi/exported-symbols-${KGC_STDLIB}.txt")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(KGC_ABI_ARCH armhf)
else()
    set(KGC_ABI_ARCH ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(KGC_ABI_BASELINE "${PROJECT_SOURCE_DIR}/abi/${KGC_LIBRARY_NAME}-${KGC_ABI_ARCH}${kgc_abi_suffix}.abi")

find_program(KGC_ABIDW abidw)
find_program(KGC_ABIDIFF abidiff)
set(kgc_abi_skip_code 77)
if(NOT KGC_ABIDW OR NOT KGC_ABIDIFF)
    if("$ENV{CI}")
        message(FATAL_ERROR "abigail-tools (abidw, abidiff) not found: CI requires the ABI check")
    endif()
    message(WARNING "abigail-tools (abidw, abidiff) not found: the ABI check Abi.MatchesTheBaseline will be "
        "reported as not run. Install abigail-tools to run it.")
    if(KGC_BUILD_TESTS)
        add_test(NAME Abi.MatchesTheBaseline
            COMMAND sh -c "echo 'abigail-tools not installed: ABI check not run'; exit ${kgc_abi_skip_code}")
        set_tests_properties(Abi.MatchesTheBaseline PROPERTIES SKIP_RETURN_CODE ${kgc_abi_skip_code})
    endif()
    return()
endif()

# A sanitizer build links its runtime in, which is not the shipped object's interface; there the
# golden member table (tests/golden/members.txt) is what holds the members still.
if(KGC_SANITIZE)
    return()
endif()

kgc_shared_library(kgc-abi-subject)
set_target_properties(kgc-abi-subject PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/abi-subject")
# Paths in the debug information are relative, so the description is the same in any checkout.
target_compile_options(kgc-abi-subject PRIVATE -g
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")

add_custom_target(abi-update
    COMMAND ${KGC_ABIDW} --no-corpus-path --no-show-locs --out-file ${KGC_ABI_BASELINE}
        $<TARGET_FILE:kgc-abi-subject>
    DEPENDS kgc-abi-subject
    COMMENT "Writing the ABI baseline ${KGC_ABI_BASELINE}")

if(NOT EXISTS "${KGC_ABI_BASELINE}")
    # A new target or standard library: the check fails until a reviewed baseline is committed.
    message(WARNING "No ABI baseline ${KGC_ABI_BASELINE}: build the abi-update target to write one, and "
        "review it before committing")
    set(kgc_abi_check_command sh -c "echo 'no ABI baseline ${KGC_ABI_BASELINE}: build abi-update'; exit 1")
else()
    set(kgc_abi_check_command ${KGC_ABIDIFF} --harmless --no-show-locs
        --suppressions ${PROJECT_SOURCE_DIR}/abi/standard-library.suppr ${KGC_ABI_BASELINE}
        $<TARGET_FILE:kgc-abi-subject>)
endif()
add_custom_target(abi-check
    COMMAND ${kgc_abi_check_command}
    DEPENDS kgc-abi-subject
    COMMENT "Comparing the library with the ABI baseline ${KGC_ABI_BASELINE}")
if(KGC_BUILD_TESTS)
    add_test(NAME Abi.MatchesTheBaseline COMMAND ${kgc_abi_check_command})
endif()
