# Renders each man page in PAGES (a ;-list) with groff, all warnings on, and
# with mandoc's checker where it is installed; any message fails:
#   cmake -DGROFF=... [-DMANDOC=...] -DPAGES=... -P lint.cmake
foreach(page ${PAGES})
  execute_process(COMMAND ${GROFF} -man -ww -z ${page} RESULT_VARIABLE status ERROR_VARIABLE messages)
  if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
    message(FATAL_ERROR "groff on ${page}:\n${messages}")
  endif()
  if(MANDOC)
    execute_process(COMMAND ${MANDOC} -T lint -W warning ${page} RESULT_VARIABLE status OUTPUT_VARIABLE messages ERROR_VARIABLE messages)
    if(NOT status EQUAL 0 OR NOT messages STREQUAL "")
      message(FATAL_ERROR "mandoc on ${page}:\n${messages}")
    endif()
  endif()
endforeach()
