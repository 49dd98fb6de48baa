# Cross build for 64-bit Windows with Debian's mingw-w64, the -posix
# variant (the one whose C++ library has std::thread). The program is
# linked statically: kzr.exe needs no DLL beyond Windows' own.
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KZR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KZR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KZR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KZR_MINGW_TRIPLE}-windres)

# Libraries and headers only from the cross root; programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KZR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and the tests' discovery run the Windows programs under wine; the
# caller gives WINEPREFIX (see tests/windows/with_wine.sh).
find_program(KZR_WINE NAMES wine wine64)
if(KZR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KZR_WINE})
endif()
