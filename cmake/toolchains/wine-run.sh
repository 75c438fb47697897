#!/bin/sh
# Runs a Windows program built by the mingw64 toolchain under wine, with the
# directories of the compiler's runtime DLLs (libstdc++, libgcc,
# winpthread) on the program's search path.
compiler=x86_64-w64-mingw32-g++-posix
dirs=""
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  path=$($compiler -print-file-name=$dll)
  dirs="$dirs${dirs:+;}$(dirname "$path")"
done
WINEPATH="$dirs" WINEDEBUG=-all exec wine "$@"
