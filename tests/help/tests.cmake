# SPDX-License-Identifier: GPL-3.0-or-later
# The help pages against the built programs: the texts they quote and the
# options of each program's --help. The texts are checked once, in the plain build.
if(NOT CMAKE_CROSSCOMPILING AND NOT ZARVIK_FUZZ AND NOT ZARVIK_SANITIZE)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME test_help_matches_program
           COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/check_help.py ${PROJECT_SOURCE_DIR}
                   $<TARGET_FILE:zarvik-reader> $<TARGET_FILE:zarvik-logger>)
endif()
