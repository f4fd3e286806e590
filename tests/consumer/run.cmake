# Installs the build BUILD into a fresh prefix under WORK, checks the layout,
# then configures and builds the consumer project against it and runs it on
# EXAMPLE:
#   cmake -DBUILD=... -DWORK=... -DEXAMPLE=... -DGENERATOR=... -DCXX=... -P run.cmake
# CXX_FLAGS and LINKER_FLAGS are those of the build (a sanitizer's, for one).
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})
foreach(file
    bin/meshprobe bin/meshtool share/man/man1/meshprobe.1.gz share/man/man1/meshtool.1.gz
    share/doc/meshprobe/README.md share/doc/meshprobe/copyright share/doc/meshprobe/changelog.gz
    share/bash-completion/completions/meshtool share/doc/libmeshprobe-dev/copyright
    include/meshprobe/model/graph.h include/meshprobe/platform/platform.h
    lib/libmeshprobe_model.a lib/libmeshprobe_platform.a
    lib/cmake/meshprobe/meshprobeConfig.cmake lib/cmake/meshprobe/meshprobeConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "The install has no ${file}")
  endif()
endforeach()

# A copy of the consumer, so that nothing of the source tree's own build is in reach.
file(COPY ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt ${CMAKE_CURRENT_LIST_DIR}/main.cpp DESTINATION ${WORK}/source)
run(${CMAKE_COMMAND} -S ${WORK}/source -B ${WORK}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK}/build)
run(${WORK}/build/consumer ${EXAMPLE})
if(NOT output MATCHES "^[0-9]+ nodes, root GroupDescriptor\n$")
  message(FATAL_ERROR "The consumer printed: ${output}")
endif()
file(REMOVE_RECURSE ${WORK})
