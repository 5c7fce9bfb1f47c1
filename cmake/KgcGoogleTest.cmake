# GoogleTest: the installed package on the host; otherwise (cross builds, another standard library
# than the one the package was built with, machines without libgtest-dev) built from the Debian
# source tree, which needs no network.
include(GoogleTest)
option(KGC_GTEST_FROM_SOURCE "Build GoogleTest from its sources (for libc++ builds)" OFF)
if(NOT CMAKE_CROSSCOMPILING AND NOT KGC_GTEST_FROM_SOURCE)
    find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main)
    set(KGC_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources to build from")
    if(NOT EXISTS "${KGC_GTEST_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest not found: install libgtest-dev or googletest, or set KGC_GTEST_SOURCE_DIR")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory("${KGC_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
