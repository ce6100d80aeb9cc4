# Toolchain file: cross-builds for 64-bit Windows with MinGW-w64 (Debian's
# g++-mingw-w64-x86-64-posix, or any x86_64-w64-mingw32 compiler on PATH).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# A host that builds its own program for Windows passes the same file (from wherever it keeps
# this tree). Programs are linked with -static: the C and C++ runtimes are inside the .exe, so it
# runs on a machine (or under Wine) that has none of MinGW's DLLs. Where Wine is installed, it is
# the emulator that runs the test programs (ctest, GoogleTest's test discovery); set
# CMAKE_CROSSCOMPILING_EMULATOR to choose another, or to give Wine its settings through `env`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELLUMIX_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix flavour first: its runtime has the C++ threads that GCC 12's win32 flavour lacks.
find_program(CMAKE_C_COMPILER NAMES ${VELLUMIX_MINGW_TRIPLET}-gcc-posix ${VELLUMIX_MINGW_TRIPLET}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${VELLUMIX_MINGW_TRIPLET}-g++-posix
                                      ${VELLUMIX_MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${VELLUMIX_MINGW_TRIPLET}-windres)

# Libraries, headers and packages come from the target's tree only, never from the build
# machine's; programs (code generators, awk, the emulator) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELLUMIX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtimes linked in: no libstdc++-6.dll, libgcc_s_seh-1.dll or libwinpthread-1.dll needed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VELLUMIX_WINE NAMES wine wine64)
  if(VELLUMIX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VELLUMIX_WINE})
  endif()
endif()
