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
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "graphics value types and their texts (shared object)\nThe shared object ${KGC_LIBRARY_NAME}.so: the names and flag-set texts of the graphics\nhardware interfaces' pixel formats, buffer usages, transforms, dataspaces, colour modes,\ncolour transforms and HDR formats.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorvane-graphics-common-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${kgc_runtime_package} ${kgc_exact_version}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "libfmt-dev (>= 9), pkg-config")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "graphics value types and their texts (development files)\nThe C++17 headers, the companion archive of the allocation-free text forms, the link name\n-lkorvane-graphics-common, and the CMake package and pkg-config files.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME gfxcommon)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "${kgc_runtime_package} ${kgc_exact_version}, libc6 (>= 2.34), ${kgc_tools_cxx_runtime}")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "decodes graphics values in logs and dumps\ngfxcommon decodes pixel formats, buffer usages, transforms, dataspaces, colour modes, colour\ntransforms and HDR formats, encodes their texts back, and annotates the values of known keys\nin a log as it copies it.")

include(CPack)
