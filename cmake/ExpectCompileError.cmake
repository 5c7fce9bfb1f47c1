# Compiles one case of a source that must not compile, and passes only if the compiler rejects it
# with the expected message and stops there (at most MAX_ERRORS error lines).
#
#   cmake -DCOMPILER=c++ -DFLAGS="-std=c++17 -I..." -DSOURCE=x.cpp -DEXPECT=regex [-DMAX_ERRORS=n]
#         -P ExpectCompileError.cmake
foreach(var COMPILER FLAGS SOURCE EXPECT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "ExpectCompileError: ${var} is not set")
    endif()
endforeach()
if(NOT DEFINED MAX_ERRORS)
    set(MAX_ERRORS 2)
endif()

separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND "${COMPILER}" ${flags} -fsyntax-only "${SOURCE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(diagnostics "${out}${err}")
if(status EQUAL 0)
    message(FATAL_ERROR "compiled, but must not:\n${COMPILER} ${FLAGS} ${SOURCE}")
endif()
if(NOT diagnostics MATCHES "${EXPECT}")
    message(FATAL_ERROR "rejected, but without the message /${EXPECT}/:\n${diagnostics}")
endif()
string(REGEX MATCHALL "(^|\n)[^\n]*error:" errors "${diagnostics}")
list(LENGTH errors count)
if(count GREATER MAX_ERRORS)
    message(FATAL_ERROR "${count} errors, more than ${MAX_ERRORS}: the message should stand alone\n${diagnostics}")
endif()
message(STATUS "rejected as expected (${count} error lines):\n${diagnostics}")
