# Whether format.h can be compiled and tested here: a standard library with <format>, as C++20, by
# default or behind -fexperimental-library (libc++ 16). Sets KGC_HAVE_STD_FORMAT and the flags
# beyond C++20 that a translation unit including format.h needs, KGC_STD_FORMAT_FLAGS.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(kgc_std_format_probe [[
#include <format>
#include <string>
int main() { return std::format("{:>3}", 1) == "  1" ? 0 : 1; }
]])
set(KGC_HAVE_STD_FORMAT OFF)
set(KGC_STD_FORMAT_FLAGS "")
# The probe is built as C++20 whatever standard the project's own programs use.
set(kgc_saved_standard "${CMAKE_CXX_STANDARD}")
set(CMAKE_CXX_STANDARD 20)
foreach(candidate "" "-fexperimental-library")
    string(MAKE_C_IDENTIFIER "KGC_STD_FORMAT_WITH_${candidate}" result)
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_FLAGS "${candidate}")
    separate_arguments(CMAKE_REQUIRED_LINK_OPTIONS UNIX_COMMAND "${candidate}")
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles("${kgc_std_format_probe}" ${result})
    cmake_pop_check_state()
    if(${result})
        set(KGC_HAVE_STD_FORMAT ON)
        separate_arguments(KGC_STD_FORMAT_FLAGS UNIX_COMMAND "${candidate}")
        break()
    endif()
endforeach()
set(CMAKE_CXX_STANDARD "${kgc_saved_standard}")
if(KGC_HAVE_STD_FORMAT)
    message(STATUS "std::format found (C++20 ${KGC_STD_FORMAT_FLAGS}): format.h is tested in this build")
else()
    message(STATUS "no std::format in this standard library: format.h is not tested in this build")
endif()
