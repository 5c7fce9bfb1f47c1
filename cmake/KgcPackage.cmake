# Debian packages, made by CPack from the install rules' components:
#
#   libkorvane-graphics-common1.0   the shared object (runtime)
#   libkorvane-graphics-common-dev  headers, companion archive, link name, CMake and pkg-config files
#   gfxcommon                       the command, its manual page and its bash completion
#
#   cmake --build build --target package     (or: cd build && cpack)
#
# dpkg-shlibdeps cannot read a shared object named as this one is, so the dependencies are written
# here by hand, from the symbol versions the objects need (objdump -T): the runtime's libc 2.14 and
# libstdc++'s GLIBCXX_3.4.21 (GCC 5), the command's libc 2.34 and GLIBCXX_3.4.29 (GCC 11); for a
# libc++ build, libc++ 16.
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

if(KGC_BUILT_FOR_LIBCXX)
    set(kgc_cxx_runtime "libc++1-16, libc++abi1-16")
    set(kgc_tools_cxx_runtime "${kgc_cxx_runtime}")
else()
    set(kgc_cxx_runtime "libstdc++6 (>= 5.2)")
    set(kgc_tools_cxx_runtime "libstdc++6 (>= 11)")
endif()
set(kgc_runtime_package "libkorvane-graphics-common${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
set(kgc_exact_version "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${kgc_runtime_package}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= 2.14), ${kgc_cxx_runtime}")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "graphics value types and their texts (shared object)\nThe shared object ${KGC_LIBRARY_NAME}.so:\nthe names and flag-set texts of the graphics hardware interfaces' pixel\nformats, buffer usages, transforms, dataspaces, colour modes, colour\ntransforms and HDR formats.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorvane-graphics-common-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${kgc_runtime_package} ${kgc_exact_version}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libfmt-dev (>= 9), pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "graphics value types and their texts (development files)\nThe C++17 headers, the companion archive of the allocation-free text\nforms, the link name -lkorvane-graphics-common, and the CMake package and\npkg-config files.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME gfxcommon)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${kgc_runtime_package} ${kgc_exact_version}, libc6 (>= 2.34), ${kgc_tools_cxx_runtime}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "decodes graphics values in logs and dumps\ngfxcommon decodes pixel formats, buffer usages, transforms, dataspaces,\ncolour modes, colour transforms and HDR formats, encodes their texts back,\nand annotates the values of known keys in a log as it copies it.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS bash-completion)

# What Debian asks of every package: a machine-readable copyright file and a changelog, compressed,
# in its documentation folder; the runtime's trigger that runs ldconfig, and the overrides of the
# two tags that the fixed SONAME forces.
set(kgc_debian "${PROJECT_BINARY_DIR}/debian")
configure_file(cmake/debian/copyright.in "${kgc_debian}/copyright" @ONLY)
set(kgc_component_packages runtime "${kgc_runtime_package}" development libkorvane-graphics-common-dev)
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
configure_file(cmake/debian/runtime.lintian-overrides.in "${kgc_debian}/${kgc_runtime_package}" COPYONLY)
install(FILES "${kgc_debian}/${kgc_runtime_package}" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
    COMPONENT runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/cmake/debian/triggers")

include(CPack)
