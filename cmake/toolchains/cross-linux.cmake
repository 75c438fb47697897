# What the Linux cross toolchains share: Debian's cross compiler for
# XMLPARSER_CROSS_TRIPLE (g++-<triple> and gcc-<triple>), the target's
# libraries under /usr/<triple>, and the programs built run under
# qemu-user (XMLPARSER_CROSS_QEMU), which ctest and the test discovery use.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${XMLPARSER_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${XMLPARSER_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${XMLPARSER_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${XMLPARSER_CROSS_QEMU} -L /usr/${XMLPARSER_CROSS_TRIPLE})
