# The Emscripten build sees Debian's header-only libraries through a folder
# holding links to their header folders alone: the packages' own config files
# would put all of /usr/include, glibc's headers with it, on the include path.
function(meshprobe_system_headers target folder)
  set(headers ${CMAKE_BINARY_DIR}/system_headers)
  file(MAKE_DIRECTORY ${headers})
  if(NOT EXISTS ${headers}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${headers}/${folder} SYMBOLIC)
  endif()
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${headers})
  endif()
endfunction()
