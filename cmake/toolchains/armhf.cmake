# 32-bit ARM Linux (hard float), the library's target platform, with Debian's cross compiler
# (g++-arm-linux-gnueabihf), tested under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(KGC_TARGET_TRIPLE arm-linux-gnueabihf)
set(KGC_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
