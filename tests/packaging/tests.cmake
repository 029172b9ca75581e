# SPDX-License-Identifier: GPL-3.0-or-later
# What the packages carry, checked against the programs and the tools that
# read it: the service's unit, the metainfo, the man pages, the changelog's
# version, the shell completion, the logger's examples, the uninstall,
# install-deps without root. (The packages themselves: scripts/test-packages.sh.)
if(UNIX AND NOT ZARVIK_SANITIZE AND NOT ZARVIK_FUZZ)
  set(packaging_tests ${CMAKE_CURRENT_LIST_DIR})

  # The unit as the install makes it, here for the build folder's logger.
  function(zarvik_configure_test_unit output)
    set(CMAKE_INSTALL_FULL_BINDIR ${CMAKE_BINARY_DIR})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/zarvik-logger.service ${output} @ONLY)
  endfunction()
  set(test_unit ${CMAKE_CURRENT_BINARY_DIR}/packaging/zarvik-logger.service)
  zarvik_configure_test_unit(${test_unit})
  add_test(NAME test_packaging_unit COMMAND bash ${packaging_tests}/check_unit.sh ${test_unit}
                                              ${PROJECT_SOURCE_DIR}/packaging/logger)

  add_test(NAME test_packaging_metainfo
           COMMAND appstreamcli validate --no-net --explain ${PROJECT_BINARY_DIR}/packaging/${ZARVIK_APP_ID}.metainfo.xml)

  # What --version must say: the program's one version, from its header.
  file(STRINGS ${PROJECT_BINARY_DIR}/src/generated/base/program_version.h version_define
       REGEX "define ZARVIK_PROGRAM_VERSION")
  string(REGEX REPLACE ".*\"(.*)\".*" "\\1" program_version "${version_define}")
  foreach(page zarvik-reader:1:zarvik-reader zarvik-logger:8:zarvik-logger zarvik-sim:1:zarvik-sim)
    string(REPLACE ":" ";" page "${page}")
    list(GET page 0 program)
    list(GET page 1 section)
    list(GET page 2 version_name)
    add_test(NAME test_packaging_man_${program}
             COMMAND bash ${packaging_tests}/check_man_page.sh $<TARGET_FILE:${program}>
                     ${ZARVIK_MAN_DIR}/${program}.${section} "${version_name} ${program_version}")
    set_tests_properties(test_packaging_man_${program} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  endforeach()

  add_test(NAME test_packaging_changelog
           COMMAND bash ${packaging_tests}/check_changelog.sh ${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_VERSION}
                   ${PROJECT_BINARY_DIR}/packaging/${ZARVIK_APP_ID}.metainfo.xml)
  add_test(NAME test_packaging_bash_completion COMMAND bash ${packaging_tests}/check_bash_completion.sh ${ZARVIK_COMPLETION_DIR})

  zarvik_add_test(test_packaging_logger_examples SOURCES packaging/test_packaging_logger_examples.cpp LIBS zarvik_logger)
  target_compile_definitions(test_packaging_logger_examples
                             PRIVATE ZARVIK_LOGGER_EXAMPLES="${PROJECT_SOURCE_DIR}/packaging/logger")

  add_test(NAME test_packaging_uninstall COMMAND bash ${packaging_tests}/check_uninstall.sh ${PROJECT_BINARY_DIR})
  # It writes the build folder's install manifest (and puts back the one it found).
  set_tests_properties(test_packaging_uninstall PROPERTIES RESOURCE_LOCK install_manifest)

  add_test(NAME test_packaging_install_deps_without_root
           COMMAND bash ${packaging_tests}/check_install_deps_without_root.sh ${PROJECT_SOURCE_DIR})
endif()
