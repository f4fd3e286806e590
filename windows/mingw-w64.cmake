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
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The header-only libraries of the tools (nlohmann-json, CLI11) come from the
# host's /usr/include, which must not be searched as a whole: its C library
# headers would stand in for MinGW's. Their own folders alone are put in
# reach, behind packages of the same names and versions.
foreach(package nlohmann_json:nlohmann CLI11:CLI)
  string(REPLACE ":" ";" package ${package})
  list(GET package 0 name)
  list(GET package 1 folder)
  set(headers ${CMAKE_BINARY_DIR}/host-headers/${name})
  set(config ${CMAKE_BINARY_DIR}/host-packages/${name})
  if(EXISTS /usr/include/${folder} AND EXISTS /usr/share/cmake/${name}/${name}ConfigVersion.cmake)
    file(MAKE_DIRECTORY ${headers})
    file(CREATE_LINK /usr/include/${folder} ${headers}/${folder} SYMBOLIC)
    file(WRITE ${config}/${name}Config.cmake
      "if(NOT TARGET ${name}::${name})\n"
      "  add_library(${name}::${name} INTERFACE IMPORTED)\n"
      "  set_target_properties(${name}::${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers})\n"
      "endif()\n")
    file(WRITE ${config}/${name}ConfigVersion.cmake "include(/usr/share/cmake/${name}/${name}ConfigVersion.cmake)\n")
    set(${name}_DIR ${config} CACHE PATH "The ${name} headers alone, for the cross build")
  endif()
endforeach()

# Debian's wine64 package puts no wine64 on the PATH. Wine keeps its prefix
# (its C: drive and registry) inside the build folder, never the user's.
find_program(MESHPROBE_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(MESHPROBE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all ${MESHPROBE_WINE})
endif()
