# Installing, the CMake package of the model library, and the packages CPack
# makes: a .tar.gz and a .deb on Linux, a .zip of the executables on Windows.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The man pages carry the version; a text rendering of each goes into the
# Windows package, which has no man.
set(MESHPROBE_MAN_PAGES "")
foreach(page meshprobe.1 meshtool.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND MESHPROBE_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page})
endforeach()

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
  install(TARGETS meshprobe meshtool RUNTIME DESTINATION .)
  install(FILES ${texts} DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${MESHPROBE_PAGE} DESTINATION . OPTIONAL)
else()
  install(TARGETS meshprobe meshtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${MESHPROBE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/meshprobe)
  install(FILES ${MESHPROBE_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/meshprobe OPTIONAL)

  # The model library and its headers, found with find_package(meshprobe) as
  # meshprobe::model. The headers include each other as "model/graph.h".
  set(include_root ${CMAKE_INSTALL_INCLUDEDIR}/meshprobe)
  set_target_properties(model PROPERTIES OUTPUT_NAME meshprobe_model EXPORT_NAME model)
  set_target_properties(platform PROPERTIES OUTPUT_NAME meshprobe_platform EXPORT_NAME platform)
  target_include_directories(platform INTERFACE $<INSTALL_INTERFACE:${include_root}>)
  install(TARGETS model platform EXPORT meshprobeTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  file(GLOB model_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/model/*.h)
  install(FILES ${model_headers} DESTINATION ${include_root}/model)
  install(FILES ${PROJECT_SOURCE_DIR}/platform/platform.h DESTINATION ${include_root}/platform)

  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/meshprobe)
  install(EXPORT meshprobeTargets NAMESPACE meshprobe:: DESTINATION ${config_dir})
  configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/meshprobeConfig.cmake.in
    ${PROJECT_BINARY_DIR}/meshprobeConfig.cmake INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/meshprobeConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/meshprobeConfig.cmake ${PROJECT_BINARY_DIR}/meshprobeConfigVersion.cmake
    DESTINATION ${config_dir})
endif()

set(CPACK_PACKAGE_NAME meshprobe)
set(CPACK_PACKAGE_VENDOR "meshprobe")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Strict checker for NR2003 scene-graph files (.3do, .ptf)")
set(CPACK_PACKAGE_CONTACT "meshprobe maintainers <meshprobe@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

# The man pages render without a warning, and another project builds against
# an installed copy of the library.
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
endif()
