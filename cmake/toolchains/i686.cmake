# 32-bit x86 Linux (pointers and size_t of 32 bits), run under qemu-user:
# `make cross ARCH=i686`.  The compiler's default is the i686 baseline, no
# SSE2, so the plain paths of src/base/platform.h are what runs.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(XMLPARSER_CROSS_TRIPLE i686-linux-gnu)
set(XMLPARSER_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
