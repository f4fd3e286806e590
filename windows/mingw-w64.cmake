# Cross-builds the Windows executables with Debian's MinGW-w64 (POSIX threads
# model) and runs them under wine, so that the whole test suite runs here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static, so that an .exe runs on a bare Windows: no libstdc++, libgcc or
# winpthreads DLL beside it.
# GCC 12 warns of overlapping copies inside std::string concatenation at -O3
# (a false positive of its own headers, GCC bug 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 package puts no wine64 on the PATH. Wine keeps its prefix
# (its C: drive and registry) inside the build folder, never the user's.
find_program(MESHPROBE_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(MESHPROBE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all ${MESHPROBE_WINE})
endif()
