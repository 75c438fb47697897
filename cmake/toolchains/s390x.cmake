# 64-bit IBM Z Linux, the big-endian target, run under qemu-user:
# `make cross ARCH=s390x`.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(XMLPARSER_CROSS_TRIPLE s390x-linux-gnu)
set(XMLPARSER_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
