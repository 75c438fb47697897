# 64-bit ARM Linux (little-endian), run under qemu-user: `make cross ARCH=aarch64`.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(XMLPARSER_CROSS_TRIPLE aarch64-linux-gnu)
set(XMLPARSER_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
