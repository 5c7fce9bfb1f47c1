# Debian packages, made by CPack from the install rules' components:
#
#   libkorvane-graphics-common1.0   the shared object (runtime)
#   libkorvane-graphics-common-dev  headers, companion archive, link name, CMake and pkg-config files
#   gfxcommon                       the command, its manual page and its bash completion
#
#   cmake --build build --target package     (or: cd build && cpack)
#
# The dependencies on the C and C++ runtimes are computed by dpkg-shlibdeps from what each object
# needs, and the package test checks them against the objects' symbol versions: for the command,
# by CPack (CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS); for the shared object, when CPack runs
# (CPackProjectConfig.cmake), since CPack's own run would also add maintainer scripts that call
# ldconfig, where the package's trigger does that. dpkg's tools take no shlibs file for this SONAME (they cannot split it into a
# name and a version), but they do take a symbols file, whose key is the SONAME itself: the runtime
# package ships one, so a package built against the library depends on it by itself. The command's
# dependency on the runtime package is written here: exact, as the -dev package's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane-graphics-common)
set(CPACK_PACKAGE_VENDOR korvane)
set(CPACK_PACKAGE_CONTACT "korvane graphics common maintainers <graphics-common@korvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development)
if(TARGET gfxcommon)
    list(APPEND CPACK_COMPONENTS_ALL tools)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The command is stripped in its package (the shared object always is; the archive never).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
configure_file(cmake/CPackProjectConfig.cmake.in "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake")
set(KGC_RUNTIME_PACKAGE "libkorvane-graphics-common${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(kgc_exact_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${KGC_RUNTIME_PACKAGE}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "graphics value types and their texts (shared object)\nThe shared object ${KGC_LIBRARY_NAME}.so:\nthe names and flag-set texts of the graphics hardware interfaces' pixel\nformats, buffer usages, transforms, dataspaces, colour modes, colour\ntransforms and HDR formats.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorvane-graphics-common-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KGC_RUNTIME_PACKAGE} ${kgc_exact_version}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libfmt-dev (>= 9), pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "graphics value types and their texts (development files)\nThe C++17 headers, the companion archive of the allocation-free text\nforms, the link name -lkorvane-graphics-common, and the CMake package and\npkg-config files.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME gfxcommon)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${KGC_RUNTIME_PACKAGE} ${kgc_exact_version}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "decodes graphics values in logs and dumps\ngfxcommon decodes pixel formats, buffer usages, transforms, dataspaces,\ncolour modes, colour transforms and HDR formats, encodes their texts back,\nand annotates the values of known keys in a log as it copies it.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)

# What Debian asks of every package: a machine-readable copyright file and a changelog, compressed,
# in its documentation folder; the runtime's trigger that runs ldconfig, and the overrides of the
# two tags that the fixed SONAME forces.
set(kgc_debian "${PROJECT_BINARY_DIR}/debian")
configure_file(cmake/debian/copyright.in "${kgc_debian}/copyright" @ONLY)
set(kgc_component_packages runtime "${KGC_RUNTIME_PACKAGE}" development libkorvane-graphics-common-dev)
if(TARGET gfxcommon)
    list(APPEND kgc_component_packages tools gfxcommon)
endif()
while(kgc_component_packages)
    list(POP_FRONT kgc_component_packages kgc_component CPACK_PACKAGE_NAME_OF_PACKAGE)
    configure_file(cmake/debian/changelog.in "${kgc_debian}/${kgc_component}/changelog" @ONLY)
    execute_process(COMMAND gzip -9nf "${kgc_debian}/${kgc_component}/changelog" COMMAND_ERROR_IS_FATAL ANY)
    install(FILES "${kgc_debian}/copyright" "${kgc_debian}/${kgc_component}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME_OF_PACKAGE}" COMPONENT ${kgc_component})
endwhile()
configure_file(cmake/debian/runtime.lintian-overrides.in "${kgc_debian}/${KGC_RUNTIME_PACKAGE}" COPYONLY)
install(FILES "${kgc_debian}/${KGC_RUNTIME_PACKAGE}" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
    COMPONENT runtime)
# The symbols file: every symbol the object exports, each there since the first version.
set(kgc_symbols "${kgc_debian}/symbols")
add_custom_command(TARGET korvane-graphics-common POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DNM=${CMAKE_NM}" "-DOBJECT=$<TARGET_FILE:korvane-graphics-common>"
        "-DPACKAGE=${KGC_RUNTIME_PACKAGE}" "-DVERSION=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0"
        "-DOUTPUT=${kgc_symbols}" -P "${PROJECT_SOURCE_DIR}/cmake/DebianSymbols.cmake"
    VERBATIM)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers;${kgc_symbols}")

include(CPack)
