# SPDX-License-Identifier: GPL-3.0-or-later
# The two Debian packages, by CPack's DEB generator (scripts/package.sh runs
# it on a build configured for /usr). Their dependencies are what
# dpkg-shlibdeps finds the programs linked against.

# Each package's copyright and changelog, where Debian keeps them.
execute_process(COMMAND date -u -R -d "${ZARVIK_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE ZARVIK_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ZARVIK_CHANGELOGS)
foreach(component reader logger)
  set(ZARVIK_PACKAGE zarvik-${component})
  set(doc ${CMAKE_CURRENT_BINARY_DIR}/doc/${ZARVIK_PACKAGE})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc}/changelog @ONLY)
  add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${ZARVIK_GZIP} -9nf -k ${doc}/changelog
    DEPENDS ${doc}/changelog
    VERBATIM)
  list(APPEND ZARVIK_CHANGELOGS ${doc}/changelog.gz)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${doc}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZARVIK_PACKAGE} COMPONENT ${component})
endforeach()
add_custom_target(zarvik_changelogs ALL DEPENDS ${ZARVIK_CHANGELOGS})

set(CPACK_PACKAGE_NAME zarvik-reader)
set(CPACK_PACKAGE_VENDOR "The Zarvik Reader developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZARVIK_MAINTAINER})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The unit is made at install time for the prefix then: the prefix must be
# the installed one, not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL reader logger)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZARVIK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_READER_PACKAGE_NAME zarvik-reader)
set(CPACK_COMPONENT_READER_DESCRIPTION "read three-phase power meters on a serial bus or the LAN
Zarvik Reader is a desktop program for field technicians who read Zarvik
three-phase power meters on site: serial meters on an RS-485 bus behind one
serial port, and LAN meters over UDP. For the selected meter it shows the 40
measured quantities in a live table, draws a trend of voltages and currents,
logs every value to a CSV file, and reads and sets the meter's clock.
.
The package also holds zarvik-sim, simulated meters to try the program
without any.")
# Help -> Help and File -> Explore hand pages to the desktop's opener.
set(CPACK_DEBIAN_READER_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_READER_PACKAGE_SUGGESTS zarvik-logger)

set(CPACK_DEBIAN_LOGGER_PACKAGE_NAME zarvik-logger)
set(CPACK_COMPONENT_LOGGER_DESCRIPTION "log Zarvik power meters without a window, as a service
zarvik-logger reads every meter of a Zarvik Reader meter list, serial and LAN,
without a display, writes each meter's CSV file as the window does, and
optionally publishes every reading to an MQTT broker.
.
It comes with a hardened systemd service, zarvik-logger.service, which runs it
as the system user zarvik-logger; members of that group read the CSV files in
/var/lib/zarvik-logger.")
# systemd-sysusers makes the service's user when the package is configured.
set(CPACK_DEBIAN_LOGGER_PACKAGE_DEPENDS "systemd | systemd-standalone-sysusers")
set(CPACK_DEBIAN_LOGGER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/deb/logger/postinst
    ${CMAKE_CURRENT_LIST_DIR}/deb/logger/prerm
    ${CMAKE_CURRENT_LIST_DIR}/deb/logger/postrm)

include(CPack)
