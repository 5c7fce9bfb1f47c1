# Warning and sanitizer flags shared by every target the project builds, and by the consumer
# project that tests the installed package.
set(KGC_WARNING_FLAGS -Wall -Wextra -Wconversion -Wsign-conversion -Wpedantic)

function(kgc_compile_options target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE ${KGC_WARNING_FLAGS})
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
            # Notes that the ARM calling convention changed in GCC 7.1: nothing here crosses that line.
            target_compile_options(${target} PRIVATE -Wno-psabi)
        endif()
        if(KGC_WERROR)
            target_compile_options(${target} PRIVATE -Werror)
        endif()
    endif()
endfunction()

if(KGC_BUILD_FUZZERS)
    # Coverage feedback from every target, the library included; the fuzz targets add the driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(KGC_SANITIZE)
    add_compile_options(-fsanitize=${KGC_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${KGC_SANITIZE})
endif()
