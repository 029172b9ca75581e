# SPDX-License-Identifier: GPL-3.0-or-later
# The logger as a system service: its unit and its system user.

# The unit names the installed program, so it is made as it is installed, for
# the prefix given then (cmake --install --prefix ...), and recorded in the
# install manifest so that an uninstall removes it too. An absolute folder
# (the packages' /lib/systemd/system) is taken as it is.
set(ZARVIK_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Where the logger's systemd unit is installed")
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  if(IS_ABSOLUTE \"${ZARVIK_SYSTEMD_UNIT_DIR}\")
    set(unit \"\$ENV{DESTDIR}${ZARVIK_SYSTEMD_UNIT_DIR}/zarvik-logger.service\")
  else()
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZARVIK_SYSTEMD_UNIT_DIR}/zarvik-logger.service\")
  endif()
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/zarvik-logger.service\" \"\${unit}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit}\")
" COMPONENT logger)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zarvik-logger.sysusers DESTINATION lib/sysusers.d RENAME zarvik-logger.conf
        COMPONENT logger)
