# Installing, the CMake package of the model library, and the packages CPack
# makes: a .tar.gz and two .deb files on Linux, a .zip of the executables on
# Windows.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The project has no mail address to give: the maintainer is named with an
# empty one rather than one nobody reads, and the packages carry lintian
# overrides that say so (packaging/lintian/).
set(MESHPROBE_MAINTAINER "the meshprobe authors <>")

# The man pages carry the version: man/NAME.1.in, with @PROJECT_VERSION@ in
# its footer, becomes NAME.1. A text rendering of each goes into the Windows
# package, which has no man.
set(MESHPROBE_MAN_PAGES "")
foreach(page meshprobe.1 meshtool.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND MESHPROBE_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()

# The documents the README links to, which a package carries beside it.
file(GLOB MESHPROBE_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)

# The page in one file, which the web preset builds (./dev web); the packages
# carry it when it is there.
set(MESHPROBE_PAGE ${PROJECT_SOURCE_DIR}/build/web/meshprobe.html CACHE FILEPATH "The page in one file")

if(WIN32)
  # What a user of the executables needs, at the top of the archive; text
  # files with the line ends of the system.
  find_program(MESHPROBE_GROFF groff REQUIRED)
  set(texts "")
  foreach(page ${MESHPROBE_MAN_PAGES})
    get_filename_component(name ${page} NAME_WE)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${name}.txt
      COMMAND ${CMAKE_COMMAND} -DGROFF=${MESHPROBE_GROFF} -DPAGE=${page} -DTEXT=${PROJECT_BINARY_DIR}/man/${name}.txt
        -P ${CMAKE_CURRENT_LIST_DIR}/render_man.cmake
      DEPENDS ${page} ${CMAKE_CURRENT_LIST_DIR}/render_man.cmake
      COMMENT "Rendering ${name}.1 as text")
    list(APPEND texts ${PROJECT_BINARY_DIR}/man/${name}.txt)
  endforeach()
  add_custom_target(man_text ALL DEPENDS ${texts})
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS meshprobe meshtool RUNTIME DESTINATION .)
  install(FILES ${texts} ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION .)
  # The README links to these: they go beside it, under the same names.
  install(FILES ${MESHPROBE_DOCS} DESTINATION docs)
  install(FILES ${MESHPROBE_PAGE} DESTINATION . OPTIONAL)
else()
  # Two Debian packages from one install: the component "meshprobe" (the
  # default, so that every rule without a component lands there) holds what a
  # user who checks files needs, "dev" the library for other projects.
  set(doc ${CMAKE_INSTALL_DATADIR}/doc)

  # The changelog in Debian's form, which Debian's tools read.
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUT=${PROJECT_BINARY_DIR}/doc/changelog
      -DPACKAGE=meshprobe "-DMAINTAINER=${MESHPROBE_MAINTAINER}" -P ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake
    VERBATIM)

  # Man pages and the changelog go in compressed, as Debian keeps them; -n
  # leaves the time out, so that the same sources give the same bytes.
  find_program(MESHPROBE_GZIP gzip REQUIRED)
  set(compressed "")
  foreach(file ${MESHPROBE_MAN_PAGES} ${PROJECT_BINARY_DIR}/doc/changelog)
    add_custom_command(OUTPUT ${file}.gz
      COMMAND ${MESHPROBE_GZIP} -9nkf ${file}
      DEPENDS ${file})
    list(APPEND compressed ${file}.gz)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${compressed})
  list(FILTER compressed INCLUDE REGEX "\\.1\\.gz$")

  # The license in Debian's machine-readable copyright format, made from
  # LICENSE: its notice, then its text without the title and the notice.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" license_text "${license}")
  string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text "${license_text}")
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${license}")
  file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: meshprobe\n\n"
    "Files: *\n"
    "Copyright: ${CMAKE_MATCH_1}\n"
    "License: Expat\n"
    " ${license_text}\n")

  install(TARGETS meshprobe meshtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/meshtool.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    RENAME meshtool)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${doc}/meshprobe)
  install(FILES ${MESHPROBE_DOCS} DESTINATION ${doc}/meshprobe/docs)
  foreach(component meshprobe dev)
    set(package meshprobe)
    if(component STREQUAL dev)
      set(package libmeshprobe-dev)
    endif()
    install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
      DESTINATION ${doc}/${package} COMPONENT ${component})
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
      COMPONENT ${component})
  endforeach()
  install(FILES ${MESHPROBE_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/meshprobe OPTIONAL)

  # The model library and its headers, found with find_package(meshprobe) as
  # meshprobe::model. The headers include each other as "model/graph.h".
  set(include_root ${CMAKE_INSTALL_INCLUDEDIR}/meshprobe)
  set_target_properties(model PROPERTIES OUTPUT_NAME meshprobe_model EXPORT_NAME model)
  set_target_properties(platform PROPERTIES OUTPUT_NAME meshprobe_platform EXPORT_NAME platform)
  target_include_directories(platform INTERFACE $<INSTALL_INTERFACE:${include_root}>)
  install(TARGETS model platform EXPORT meshprobeTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  file(GLOB model_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/model/*.h)
  install(FILES ${model_headers} DESTINATION ${include_root}/model COMPONENT dev)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/platform.h DESTINATION ${include_root}/platform COMPONENT dev)

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/meshprobe)
  install(EXPORT meshprobeTargets NAMESPACE meshprobe:: DESTINATION ${config_dir} COMPONENT dev)
  configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/meshprobeConfig.cmake.in
    ${PROJECT_BINARY_DIR}/meshprobeConfig.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/meshprobeConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/meshprobeConfig.cmake ${PROJECT_BINARY_DIR}/meshprobeConfigVersion.cmake
    DESTINATION ${config_dir} COMPONENT dev)
endif()

set(CPACK_PACKAGE_NAME meshprobe)
set(CPACK_PACKAGE_VENDOR "meshprobe")
set(CPACK_PACKAGE_CONTACT "${MESHPROBE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  # The .tar.gz holds everything; the .deb files one component each.
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL meshprobe dev)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_MESHPROBE_PACKAGE_NAME meshprobe)
  set(CPACK_DEBIAN_MESHPROBE_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_MESHPROBE_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_MESHPROBE_DESCRIPTION "strict checker for NR2003 scene-graph files
meshprobe loads an NR2003 scene-graph file (a .3do object file or a .ptf
track file) with strict validation of every node, then checks that every
file it refers to is on disk: MIP textures, track-object 3DO files, path
and audio files.
.
meshtool checks whole folders (as text or JSON), validates the consistency
of every node, writes files again in normal form and lists their nodes.
The package also holds the man pages and a page that checks files in the
browser.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libmeshprobe-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_DESCRIPTION "library for NR2003 scene-graph files (development files)
The meshprobe model library reads, validates and writes NR2003 scene-graph
files (.3do object files and .ptf track files) node by node.
.
This package holds the static libraries, their C++ headers and a CMake
package: find_package(meshprobe) gives the target meshprobe::model.")
endif()
include(CPack)

# The man pages render without a warning, another project builds against an
# installed copy of the library, lintian finds nothing in the .deb files (it
# is skipped where lintian is not installed; sanitizer builds make no
# packages worth checking), and meshtool's bash completion completes.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
  find_program(MESHPROBE_GROFF groff REQUIRED)
  find_program(MESHPROBE_MANDOC mandoc)
  add_test(NAME ManPages.RenderWithoutWarnings
    COMMAND ${CMAKE_COMMAND} -DGROFF=${MESHPROBE_GROFF} -DMANDOC=${MESHPROBE_MANDOC} "-DPAGES=${MESHPROBE_MAN_PAGES}"
      -P ${PROJECT_SOURCE_DIR}/man/lint.cmake)
  add_test(NAME Install.ConsumerBuildsAgainstTheInstalledLibrary
    COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DWORK=${PROJECT_BINARY_DIR}/consumer
      -DEXAMPLE=${PROJECT_SOURCE_DIR}/examples/objects/pit_building.3do
      -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
      "-DCXX_FLAGS=${CMAKE_CXX_FLAGS}" "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      -P ${PROJECT_SOURCE_DIR}/tests/consumer/run.cmake)
  if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    add_test(NAME Packages.LintianFindsNothing
      COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR} -DPACKAGES=${PROJECT_BINARY_DIR}/lintian
        -P ${CMAKE_CURRENT_LIST_DIR}/lintian.cmake)
    set_tests_properties(Packages.LintianFindsNothing PROPERTIES SKIP_REGULAR_EXPRESSION "lintian is not installed")
  endif()
  find_program(MESHPROBE_BASH bash)
  if(MESHPROBE_BASH)
    add_test(NAME Completion.CompletesMeshtoolCommandLines
      COMMAND ${MESHPROBE_BASH} ${PROJECT_SOURCE_DIR}/tests/completion_test.sh
        ${CMAKE_CURRENT_LIST_DIR}/meshtool.bash-completion $<TARGET_FILE:meshtool>)
  endif()
endif()
