# SPDX-License-Identifier: GPL-3.0-or-later
# Man pages: made from each program's --help and --version by help2man, with
# the sections --help has no room for; so an option is described in one place.
# The programs must run where they are built; a sanitizer build leaves them out.
if(NOT CMAKE_CROSSCOMPILING AND NOT ZARVIK_SANITIZE AND NOT ZARVIK_FUZZ)
  find_program(ZARVIK_HELP2MAN help2man REQUIRED)
  set(ZARVIK_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(ZARVIK_MAN_DIR ${ZARVIK_MAN_DIR} PARENT_SCOPE) # the tests check the pages
  set(ZARVIK_MAN_PAGES)
  function(zarvik_man_page program section component summary)
    set(page ${ZARVIK_MAN_DIR}/${program}.${section})
    set(include ${CMAKE_CURRENT_LIST_DIR}/${program}.h2m)
    add_custom_command(OUTPUT ${page} ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVIK_MAN_DIR}
      # Dated by the release (debian/changelog), not by the day of the build.
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen SOURCE_DATE_EPOCH=${ZARVIK_RELEASE_EPOCH}
              ${ZARVIK_HELP2MAN} --no-info --no-discard-stderr --section=${section} --name=${summary}
              --include=${include} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${ZARVIK_GZIP} -9nf -k ${page}
      DEPENDS ${program} ${include}
      COMMENT "Writing the man page ${program}(${section})"
      VERBATIM)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
    set(ZARVIK_MAN_PAGES ${ZARVIK_MAN_PAGES} ${page} PARENT_SCOPE)
  endfunction()
  zarvik_man_page(zarvik-reader 1 reader "read three-phase power meters on a serial bus or the LAN")
  zarvik_man_page(zarvik-sim 1 reader "simulated power meters for Zarvik Reader")
  zarvik_man_page(zarvik-logger 8 logger "log every meter of the meter list without a window")
  add_custom_target(zarvik_man_pages ALL DEPENDS ${ZARVIK_MAN_PAGES})
endif()
