# 32-bit ARM Linux (hard float), the library's target platform, with Debian's cross compiler
# (g++-arm-linux-gnueabihf). Programs built for the target run under qemu-user (qemu-arm), so CTest
# runs the whole suite on the target's code.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(KGC_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${KGC_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KGC_TARGET_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${KGC_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${KGC_TARGET_TRIPLE})
