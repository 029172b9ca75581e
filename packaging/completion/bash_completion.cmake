# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion of the logger and the simulator, made from their --help at
# build time. The programs must run where they are built, as for the man pages.
if(NOT CMAKE_CROSSCOMPILING AND NOT ZARVIK_SANITIZE AND NOT ZARVIK_FUZZ)
  set(ZARVIK_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completion)
  set(ZARVIK_COMPLETION_DIR ${ZARVIK_COMPLETION_DIR} PARENT_SCOPE) # the tests try them
  set(completions)
  foreach(program_component zarvik-logger:logger zarvik-sim:reader)
    string(REPLACE ":" ";" program_component ${program_component})
    list(GET program_component 0 program)
    list(GET program_component 1 component)
    set(completion ${ZARVIK_COMPLETION_DIR}/${program})
    add_custom_command(OUTPUT ${completion}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARVIK_COMPLETION_DIR}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_bash_completion.sh $<TARGET_FILE:${program}> ${program} ${completion}
      DEPENDS ${program} ${CMAKE_CURRENT_LIST_DIR}/make_bash_completion.sh
      COMMENT "Writing the bash completion of ${program}"
      VERBATIM)
    install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT ${component})
    list(APPEND completions ${completion})
  endforeach()
  add_custom_target(zarvik_bash_completions ALL DEPENDS ${completions})
endif()
