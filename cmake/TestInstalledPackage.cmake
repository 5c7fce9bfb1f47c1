# Installs the build tree into a scratch prefix (or, with -DPACKAGES=ON, makes its Debian packages,
# from a tree configured for /usr, and installs them: with dpkg -i, and removes them again, where CI runs it (CI=true); unpacked with
# dpkg-deb -x into a scratch folder otherwise, so that a developer's /usr is not touched), then
# builds and runs tests/consumer against it,
# once through find_package and once through pkg-config; once more from the source tree through
# add_subdirectory, as a project that vendors the library would; and its main.cpp with the compiler
# alone and -lkorvane-graphics-common, as a plain Makefile would.
#
# The consumer is built with the compiler and flags the library was built with (a libc++ build
# needs a libc++ consumer).
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DWARNING_FLAGS="-Wall ..." \
#         -DWERROR=ON|OFF -DSTD_FORMAT_FLAGS="..." -DREADELF=readelf -DCOMPILER=c++ -DCXX_FLAGS="..." -DLIBDIR=lib \
#         -DINSTALL_PREFIX=/usr/local -DBUILD_TYPE=Release -DOBJDUMP=objdump -DLIBRARY_NAME=... \
#         -DRUNTIME_PACKAGE=... -P TestInstalledPackage.cmake
# (STD_FORMAT_FLAGS set, possibly empty, where the standard library has <format>: the consumer then
# also builds a C++20 program with format.h. OTHER_LIBRARY_COMPILER and OTHER_LIBRARY_FLAGS, where
# set, build a program with the other standard library, which must stop at the headers' message.)
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR WARNING_FLAGS READELF OBJDUMP COMPILER CXX_FLAGS LIBDIR INSTALL_PREFIX
        LIBRARY_NAME RUNTIME_PACKAGE)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "TestInstalledPackage: ${var} is not set")
    endif()
endforeach()

set(installed_packages "")
# Removes what dpkg -i installed, before any failure is reported and at the end.
function(remove_installed_packages)
    if(installed_packages)
        execute_process(COMMAND dpkg -r ${installed_packages} OUTPUT_QUIET)
    endif()
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        remove_installed_packages()
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${status}): ${command}\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
    set(last_error "${err}" PARENT_SCOPE)
endfunction()

function(fail)
    remove_installed_packages()
    message(FATAL_ERROR ${ARGN})
endfunction()

if(DEFINED STD_FORMAT_FLAGS)
    set(std_format "-DKGC_STD_FORMAT=ON" "-DKGC_STD_FORMAT_FLAGS=${STD_FORMAT_FLAGS}")
else()
    set(std_format "")
endif()
if(NOT DEFINED WERROR)
    set(WERROR OFF)
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
# The source header and the filled-in one of the same second, as a clone configured and installed at
# once gives them: the install must still carry the filled-in one.
set(standard_library_header "include/korvane/hardware/graphics/common/1.0/detail/standard_library.h")
run(touch -r "${SOURCE_DIR}/${standard_library_header}" "${BUILD_DIR}/installed/standard_library.h")
if(PACKAGES)
    # The packages install under /usr, whose library folder is the multiarch one: a tree configured
    # for another prefix has its libraries elsewhere, so they are made from a tree of their own,
    # configured for /usr and built with the same compiler and flags (the library and the command).
    set(package_build "${BUILD_DIR}")
    if(NOT INSTALL_PREFIX MATCHES "^/usr/?$")
        set(package_build "${WORK_DIR}/package-build")
        run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${package_build}" -G "${GENERATOR}" -DCMAKE_INSTALL_PREFIX=/usr
            "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
            "-DKGC_WERROR=${WERROR}" -DKGC_BUILD_TESTS=OFF -DKGC_BUILD_BENCH=OFF -DKGC_BUILD_PYTHON=OFF)
        run("${CMAKE_COMMAND}" --build "${package_build}")
        file(STRINGS "${package_build}/CMakeCache.txt" libdir_line REGEX "^CMAKE_INSTALL_LIBDIR:")
        string(REGEX REPLACE "^[^=]*=" "" LIBDIR "${libdir_line}")
    endif()
    run(cpack -G DEB -B "${WORK_DIR}/packages" --config "${package_build}/CPackConfig.cmake")
    file(GLOB debs "${WORK_DIR}/packages/*.deb")
    foreach(deb IN LISTS debs)
        run(dpkg-deb --contents "${deb}")
        message(STATUS "${deb}:\n${last_output}")
    endforeach()
    # Debian's checks, where lintian is installed (CI installs it): any error or warning fails, the
    # packages' own overrides (the fixed SONAME's two tags) apart.
    find_program(lintian lintian)
    if(lintian)
        execute_process(COMMAND "${lintian}" --fail-on error,warning ${debs}
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
        message(STATUS "lintian:\n${out}")
        if(NOT status EQUAL 0)
            fail("lintian finds fault with the packages:\n${out}\n${err}")
        endif()
    elseif("$ENV{CI}" STREQUAL "true")
        fail("CI runs lintian on the packages: install it")
    else()
        message(STATUS "no lintian here: the packages are not checked against Debian's rules")
    endif()
    # Each package's Depends against what its objects need, so that an object that takes a newer
    # symbol cannot ship with a dependency that no longer holds.
    find_program(python3 python3)
    run("${python3}" "${SOURCE_DIR}/cmake/check_package_depends.py" --objdump "${OBJDUMP}"
        "--own=${LIBRARY_NAME}.so=${RUNTIME_PACKAGE}" ${debs})
    message(STATUS "Depends against the objects' needs:\n${last_output}")
    if("$ENV{CI}" STREQUAL "true")
        foreach(deb IN LISTS debs)
            run(dpkg-deb --field "${deb}" Package)
            string(STRIP "${last_output}" package)
            list(APPEND installed_packages "${package}")
        endforeach()
        run(dpkg -i ${debs})
        set(prefix /usr)
        message(STATUS "installed with dpkg -i: ${installed_packages}")
    else()
        foreach(deb IN LISTS debs)
            run(dpkg-deb -x "${deb}" "${WORK_DIR}/root")
        endforeach()
        set(prefix "${WORK_DIR}/root/usr")
        message(STATUS "unpacked with dpkg-deb -x into ${WORK_DIR}/root (CI=true installs them with dpkg -i)")
    endif()
    run("${prefix}/bin/gfxcommon" decode dataspace 0x8810000)
    foreach(file share/man/man1/gfxcommon.1.gz share/bash-completion/completions/gfxcommon)
        if(NOT EXISTS "${prefix}/${file}")
            fail("the gfxcommon package lacks ${prefix}/${file}")
        endif()
    endforeach()
    set(modes find_package pkg-config)
else()
    set(prefix "${WORK_DIR}/prefix")
    run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
    set(modes find_package pkg-config add_subdirectory)
endif()

file(READ "${prefix}/${standard_library_header}" installed_header)
if(NOT installed_header MATCHES "\n#define KORVANE_GFX_V1_0_BUILT_FOR_LIBCXX [01]\n")
    fail("the installed ${standard_library_header} does not say which standard library the object is for")
endif()

# ldconfig reads the library's files without a word: the linker script opens as one. (Installed
# in /usr, the folder holds other packages' files too, which are not this test's to judge.)
find_program(ldconfig ldconfig PATHS /sbin /usr/sbin)
if(ldconfig)
    run("${ldconfig}" -N -X -n "${prefix}/${LIBDIR}")
    if("${last_output}${last_error}" MATCHES "korvane")
        fail("ldconfig warns about the library's files in ${prefix}/${LIBDIR}:\n${last_output}${last_error}")
    endif()
endif()

# The installed object is stripped to its dynamic symbol table.
file(GLOB installed_object "${prefix}/${LIBDIR}/korvane.hardware.graphics.common@*.so")
run("${READELF}" --section-headers --wide "${installed_object}")
if(last_output MATCHES "\\.symtab|\\.debug_")
    fail("the installed ${installed_object} keeps a symbol table or debug information")
endif()

# spdlog's consumer, where Debian's spdlog is installed (CI installs it) and the consumer's standard
# library is the one Debian's spdlog is built for.
set(with_spdlog OFF)
if(EXISTS /usr/include/spdlog/spdlog.h AND NOT CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
    set(with_spdlog ON)
elseif("$ENV{CI}" STREQUAL "true" AND NOT CXX_FLAGS MATCHES "-stdlib=libc\\+\\+")
    fail("CI builds the spdlog consumer: install libspdlog-dev")
endif()

foreach(mode IN LISTS modes)
    set(consumer_build "${WORK_DIR}/consumer-${mode}")
    if(mode STREQUAL "pkg-config")
        set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
        set(extra -DUSE_PKG_CONFIG=ON)
    elseif(mode STREQUAL "add_subdirectory")
        set(extra "-DKGC_SOURCE_DIR=${SOURCE_DIR}")
    else()
        set(extra "-DCMAKE_PREFIX_PATH=${prefix}")
    endif()
    run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/consumer" -B "${consumer_build}" -G "${GENERATOR}" ${extra}
        "-DKGC_WARNING_FLAGS=${WARNING_FLAGS}" "-DKGC_WERROR=${WERROR}" ${std_format} "-DKGC_SPDLOG=${with_spdlog}"
        "-DCMAKE_CXX_COMPILER=${COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
    run("${CMAKE_COMMAND}" --build "${consumer_build}")
    run("${consumer_build}/consumer")
    message(STATUS "consumer (${mode}):\n${last_output}")
    if(EXISTS "${consumer_build}/consumer_spdlog")
        run("${consumer_build}/consumer_spdlog")
        message(STATUS "consumer_spdlog (${mode}):\n${last_output}")
    elseif(with_spdlog AND NOT mode STREQUAL "add_subdirectory")
        fail("spdlog is installed, but the consumer (${mode}) did not build its spdlog program")
    endif()
    if(DEFINED STD_FORMAT_FLAGS)
        run("${consumer_build}/consumer_format")
        message(STATUS "consumer_format (${mode}):\n${last_output}")
    endif()

    # The plugin defines none of the library's symbols: it imports the exported ones, and whatever
    # header code it instantiated stays hidden inside it.
    run("${READELF}" --dyn-syms --wide "${consumer_build}/libconsumer_plugin.so")
    string(REGEX MATCHALL "[^\n]*korvane[^\n]*" library_symbols "${last_output}")
    list(FILTER library_symbols EXCLUDE REGEX " UND ")
    list(LENGTH library_symbols leaked)
    if(leaked)
        list(JOIN library_symbols "\n" leaked_text)
        fail("the plugin (${mode}) exports the library's names:\n${leaked_text}")
    endif()
    string(REGEX MATCHALL "\n *[0-9]+: [^\n]*" rows "${last_output}")
    list(LENGTH rows row_count)
    message(STATUS "plugin (${mode}): ${row_count} dynamic symbols, none of them defines a library name")
endforeach()

# docs/installing.md's example of an install in a prefix of its own, run as it stands but for the
# folders: this build for build-demo (which the README's workflow makes), a scratch prefix for
# /opt/korvane.
if(NOT PACKAGES)
    file(READ "${SOURCE_DIR}/docs/installing.md" installing)
    if(NOT installing MATCHES "this example runs as a test[^`]*```sh\n([^`]*)```")
        fail("docs/installing.md has no prefix example that runs as a test")
    endif()
    set(example "${CMAKE_MATCH_1}")
    set(example_dir "${WORK_DIR}/doc-example")
    file(REMOVE_RECURSE "${example_dir}")
    string(REPLACE "cmake --workflow --preset demo && " "" example "${example}")
    string(REPLACE "build-demo" "${BUILD_DIR}" example "${example}")
    string(REPLACE "/opt/korvane" "${example_dir}/prefix" example "${example}")
    string(REPLACE "c++ " "${COMPILER} ${CXX_FLAGS} " example "${example}")
    file(WRITE "${example_dir}/example.sh" "set -e\n${example}")
    file(COPY_FILE "${SOURCE_DIR}/tests/consumer/main.cpp" "${example_dir}/app.cpp")
    execute_process(COMMAND bash "${example_dir}/example.sh" WORKING_DIRECTORY "${example_dir}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        fail("docs/installing.md's prefix example fails (${status}):\n${example}\n${out}\n${err}")
    endif()
    message(STATUS "docs/installing.md's prefix example:\n${example}${out}")
endif()

# A plain link names the library alone; its linker script brings the companion archive.
set(plain_libdir "${prefix}/${LIBDIR}")
separate_arguments(plain_flags UNIX_COMMAND "${CXX_FLAGS} ${WARNING_FLAGS}")
if(WERROR)
    list(APPEND plain_flags -Werror)
endif()
set(plain "${WORK_DIR}/consumer-plain")
run("${COMPILER}" ${plain_flags} -std=c++17 "-I${prefix}/include" "${SOURCE_DIR}/tests/consumer/main.cpp"
    "-L${plain_libdir}" -lkorvane-graphics-common "-Wl,-rpath,${plain_libdir}" -o "${plain}")
run("${plain}")
message(STATUS "consumer (-lkorvane-graphics-common alone):\n${last_output}")
# Installed by dpkg, the runtime package's symbols file gives a program built against it its
# dependency, as Debian's tools compute it.
if(PACKAGES AND "$ENV{CI}" STREQUAL "true")
    file(WRITE "${WORK_DIR}/shlibdeps/debian/control" "Source: consumer\n\nPackage: consumer\nArchitecture: any\n")
    execute_process(COMMAND dpkg-shlibdeps -O "${plain}" WORKING_DIRECTORY "${WORK_DIR}/shlibdeps"
        OUTPUT_VARIABLE substvars ERROR_VARIABLE warnings RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT substvars MATCHES "${RUNTIME_PACKAGE} \\(>= [0-9.]+\\)")
        fail("dpkg-shlibdeps gives a program built against the packages no dependency on ${RUNTIME_PACKAGE}:\n"
            "${substvars}\n${warnings}")
    endif()
    message(STATUS "dpkg-shlibdeps of a program built against the packages: ${substvars}")
endif()

# The debuggers' printers load by themselves from the install: through gdb.h's entry in the program,
# and, without it, through the shared object's own auto-load script. Outside /usr gdb is told where
# the install's scripts are and that they are safe, as gdb.h says.
find_program(gdb_program gdb)
if(gdb_program)
    set(debuggee "${WORK_DIR}/debuggee")
    set(auto_load "${prefix}/share/gdb/auto-load")
    # Unpacked elsewhere than /usr, the packages' own auto-load script (which names /usr) has
    # nothing to load: only the program's entry is tried there.
    set(routes entry object)
    if(PACKAGES AND NOT "$ENV{CI}" STREQUAL "true")
        set(routes entry)
    endif()
    # What gdb prints of the program's value through the printers.
    set(printed "\\$1 = CPU_READ_OFTEN\\|CPU_WRITE_OFTEN\\|GPU_TEXTURE\\|COMPOSER_OVERLAY \\(0x933\\)")
    # Whether gdb shows the program's value through the printers, loaded from `tree`.
    function(expect_printers program tree what)
        run("${gdb_program}" -batch -nx -iex "add-auto-load-safe-path ${WORK_DIR}"
            -iex "add-auto-load-safe-path ${tree}/share/gdb/auto-load"
            -iex "add-auto-load-scripts-directory ${tree}/share/gdb/auto-load" -ex "break stop" -ex run -ex "frame 1"
            -ex "print layer.usage" "${program}")
        if(NOT last_output MATCHES "${printed}")
            fail("gdb did not load the installed printers (${what}):\n${last_output}")
        endif()
    endfunction()
    foreach(route IN LISTS routes)
        set(defines "")
        if(route STREQUAL "object")
            set(defines -DKORVANE_GFX_V1_0_NO_GDB_SCRIPT)
        endif()
        run("${COMPILER}" ${plain_flags} ${defines} -g -O0 -std=c++17 "-I${prefix}/include"
            "${SOURCE_DIR}/tests/debuggers/program.cpp" "-L${plain_libdir}" -lkorvane-graphics-common
            "-Wl,-rpath,${plain_libdir}" -o "${debuggee}-${route}")
        expect_printers("${debuggee}-${route}" "${prefix}" "${route}")
    endforeach()
    message(STATUS "gdb loads the installed printers through: ${routes}")
    if(NOT PACKAGES)
        # A tree that is moved keeps its printers: the object's script finds them from the object.
        set(moved "${WORK_DIR}/moved-prefix")
        file(REMOVE_RECURSE "${moved}")
        file(RENAME "${prefix}" "${moved}")
        run("${COMPILER}" ${plain_flags} -DKORVANE_GFX_V1_0_NO_GDB_SCRIPT -g -O0 -std=c++17 "-I${moved}/include"
            "${SOURCE_DIR}/tests/debuggers/program.cpp" "-L${moved}/${LIBDIR}" -lkorvane-graphics-common
            "-Wl,-rpath,${moved}/${LIBDIR}" -o "${debuggee}-moved")
        expect_printers("${debuggee}-moved" "${moved}" "a moved install")
        file(RENAME "${moved}" "${prefix}")
        message(STATUS "gdb loads the printers of an install moved to ${moved}")
    endif()
endif()

# A program built with the other standard library stops at one message that names the library the
# install was built for, where this machine can compile for the other one at all.
if(OTHER_LIBRARY_COMPILER)
    separate_arguments(other_flags UNIX_COMMAND "${OTHER_LIBRARY_FLAGS}")
    file(WRITE "${WORK_DIR}/other-library-probe.cpp" "#include <string>\nint main() { return 0; }\n")
    execute_process(COMMAND "${OTHER_LIBRARY_COMPILER}" ${other_flags} -std=c++17 -c
        "${WORK_DIR}/other-library-probe.cpp" -o "${WORK_DIR}/other-library-probe.o"
        RESULT_VARIABLE probe OUTPUT_QUIET ERROR_QUIET)
    if(probe EQUAL 0)
        execute_process(COMMAND "${OTHER_LIBRARY_COMPILER}" ${other_flags} -std=c++17 "-I${prefix}/include" -c
            "${SOURCE_DIR}/tests/consumer/main.cpp" -o "${WORK_DIR}/other-library.o"
            RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
        string(REGEX MATCHALL "error:" errors "${err}")
        list(LENGTH errors error_count)
        if(status EQUAL 0 OR NOT err MATCHES "this install of korvane-graphics-common was built for" OR
           NOT error_count EQUAL 1)
            fail("a program built with the other standard library (${OTHER_LIBRARY_COMPILER} "
                "${OTHER_LIBRARY_FLAGS}) did not stop at the one message:\n${err}")
        endif()
        string(REGEX MATCH "this install[^\n\"]*" said "${err}")
        message(STATUS "the other standard library (${OTHER_LIBRARY_COMPILER} ${OTHER_LIBRARY_FLAGS}): ${said}")
    else()
        message(STATUS "no other standard library to build with here: the mismatch message is not tried")
    endif()
endif()

# The printers come with the runtime: without the -dev package, gdb still shows the values of a
# program that links the library (built above, while the headers were there).
if(gdb_program AND PACKAGES AND "$ENV{CI}" STREQUAL "true")
    run(dpkg -r libkorvane-graphics-common-dev)
    list(REMOVE_ITEM installed_packages libkorvane-graphics-common-dev)
    expect_printers("${debuggee}-object" /usr "the runtime package alone")
    message(STATUS "gdb loads the printers with the runtime package alone")
endif()

remove_installed_packages()
