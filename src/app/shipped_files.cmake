# SPDX-License-Identifier: GPL-3.0-or-later
# Files the program ships: copied beside it in the build folder, and installed
# with it. The installed program finds them under share/zarvik-reader.
set(ZARVIK_SHIPPED_STAMP ${CMAKE_BINARY_DIR}/shipped_files.stamp)
file(GLOB_RECURSE ZARVIK_HELP_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/help/*)
add_custom_command(
  OUTPUT ${ZARVIK_SHIPPED_STAMP}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/help ${CMAKE_BINARY_DIR}/help
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/i18n/Hebrew.po ${CMAKE_BINARY_DIR}/Hebrew.po
  COMMAND ${CMAKE_COMMAND} -E touch ${ZARVIK_SHIPPED_STAMP}
  DEPENDS ${ZARVIK_HELP_FILES} ${PROJECT_SOURCE_DIR}/i18n/Hebrew.po
  COMMENT "Copying help pages and translation file beside the program")
add_custom_target(zarvik_shipped_files ALL DEPENDS ${ZARVIK_SHIPPED_STAMP})
add_dependencies(zarvik-reader zarvik_shipped_files)

install(TARGETS zarvik-reader RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT reader)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/help DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvik-reader COMPONENT reader)
install(FILES ${PROJECT_SOURCE_DIR}/i18n/Hebrew.po DESTINATION ${CMAKE_INSTALL_DATADIR}/zarvik-reader COMPONENT reader)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/app/pictures/zarvik-reader.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT reader)
