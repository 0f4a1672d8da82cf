# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads) and
# Wine as the emulator that CTest runs the test executables through.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RGW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RGW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RGW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${RGW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${RGW_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "archiver")
set(CMAKE_RANLIB ${RGW_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "ranlib")

# Dependencies built from source for this build are installed below the build
# folder; find_package must look there as well as in the MinGW sysroot.
set(RGW_DEPS_PREFIX ${CMAKE_BINARY_DIR}/deps/prefix)
set(CMAKE_FIND_ROOT_PATH /usr/${RGW_MINGW_TRIPLE} ${RGW_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
