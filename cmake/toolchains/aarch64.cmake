# 64-bit ARM Linux, which current devices of the platform also run, with Debian's cross compiler
# (g++-aarch64-linux-gnu), tested under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KGC_TARGET_TRIPLE aarch64-linux-gnu)
set(KGC_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
