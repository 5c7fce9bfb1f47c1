# What the cross toolchains share: Debian's cross compiler for KGC_TARGET_TRIPLE, its sysroot, and
# the qemu-user emulator KGC_EMULATOR, through which CTest runs the whole suite on the target's code.
# Included by armhf.cmake and aarch64.cmake, which set CMAKE_SYSTEM_PROCESSOR and those two.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${KGC_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KGC_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KGC_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's multiarch tuple of the target, the folder of its libraries under /usr.
set(KGC_MULTIARCH_TUPLE ${KGC_TARGET_TRIPLE})

set(CMAKE_CROSSCOMPILING_EMULATOR ${KGC_EMULATOR} -L /usr/${KGC_TARGET_TRIPLE})
