# Runs lintian on every .deb in PACKAGES and fails on any error or warning.
# With BUILD, first makes the .deb files of that build into PACKAGES:
#   cmake [-DBUILD=...] -DPACKAGES=... -P lintian.cmake
# Without lintian it says so, and the test that runs it counts as skipped.
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("lintian is not installed: the packages were not checked")
  return()
endif()
if(BUILD)
  file(REMOVE_RECURSE ${PACKAGES})
  execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${PACKAGES} --config ${BUILD}/CPackConfig.cmake
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed (${status}):\n${out}")
  endif()
endif()
file(GLOB debs ${PACKAGES}/*.deb)
if(NOT debs)
  message(FATAL_ERROR "No .deb in ${PACKAGES}")
endif()
foreach(deb ${debs})
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  get_filename_component(name ${deb} NAME)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian on ${name} (status ${status}):\n${out}")
  endif()
  message("lintian on ${name}: clean")
endforeach()
