# Installs the build tree into a scratch prefix, then builds and runs tests/consumer against it,
# once through find_package and once through pkg-config; and once more from the source tree through
# add_subdirectory, as a project that vendors the library would.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DWARNING_FLAGS="-Wall ..." \
#         -P TestInstalledPackage.cmake
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR WARNING_FLAGS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "TestInstalledPackage: ${var} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

foreach(mode find_package pkg-config add_subdirectory)
    set(consumer_build "${WORK_DIR}/consumer-${mode}")
    if(mode STREQUAL "pkg-config")
        file(GLOB_RECURSE pc_files "${prefix}/*/korvane-graphics-common.pc")
        list(GET pc_files 0 pc_file)
        get_filename_component(pc_dir "${pc_file}" DIRECTORY)
        set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
        set(extra -DUSE_PKG_CONFIG=ON)
    elseif(mode STREQUAL "add_subdirectory")
        set(extra "-DKGC_SOURCE_DIR=${SOURCE_DIR}")
    else()
        set(extra "-DCMAKE_PREFIX_PATH=${prefix}")
    endif()
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/consumer" -B "${consumer_build}" -G "${GENERATOR}" ${extra}
        "-DKGC_WARNING_FLAGS=${WARNING_FLAGS}")
    run("${CMAKE_COMMAND}" --build "${consumer_build}")
    run("${consumer_build}/consumer")
    message(STATUS "consumer (${mode}):\n${last_output}")
endforeach()
