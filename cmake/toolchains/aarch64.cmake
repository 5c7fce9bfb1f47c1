# 64-bit ARM Linux, which current devices of the platform also run, with Debian's cross compiler
# (g++-aarch64-linux-gnu). Programs built for the target run under qemu-user (qemu-aarch64), so
# CTest runs the whole suite on the target's code.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(KGC_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${KGC_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KGC_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KGC_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${KGC_TARGET_TRIPLE})
