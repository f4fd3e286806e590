# What the test suite needs to build for Windows and run under wine.

# The host's libgtest cannot link into the Windows executables: GoogleTest is
# built from the sources Debian's googletest package ships.
set(MESHPROBE_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${MESHPROBE_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${MESHPROBE_GTEST_SOURCE}: install Debian's googletest package")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${MESHPROBE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Each test is a wine process. A wine server kept running for the whole run,
# with the services wine starts beside it, spares each test starting its own
# (seconds apiece). Both leave the output of the test that starts them
# behind: ctest would wait for them to close it.
find_program(MESHPROBE_WINESERVER NAMES wineserver64 wineserver HINTS /usr/lib/wine)
if(MESHPROBE_WINESERVER AND MESHPROBE_WINE)
  set(prefix "WINEPREFIX='${CMAKE_BINARY_DIR}/wine' WINEDEBUG=-all")
  add_test(NAME wine.start COMMAND sh -c
    "${prefix} '${MESHPROBE_WINESERVER}' --persistent >/dev/null 2>&1 && ${prefix} '${MESHPROBE_WINE}' wineboot --init >/dev/null 2>&1 </dev/null")
  add_test(NAME wine.stop COMMAND sh -c "${prefix} '${MESHPROBE_WINESERVER}' --kill >/dev/null 2>&1 || true")
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
  # A test that hangs under wine fails after two minutes instead of holding
  # up the run; none needs more than a few seconds. Now and then, on a busy
  # machine, wine fails to start a test's process at all (a failure in a few
  # hundredths of a second, with no output): the windows test preset runs a
  # failed test once more, and a test that fails twice fails the run.
  set(MESHPROBE_TEST_PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
endif()
