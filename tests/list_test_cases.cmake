# SPDX-License-Identifier: GPL-3.0-or-later
# Run at build time (cmake -P): writes one ctest entry per case of a Qt Test
# executable, as its -datatags lists them ("class function [data tag]").
# Inputs: executable, name, output, working_directory, properties, lock,
# locked_cases, and emulator (what runs a cross-built executable, e.g. Wine).
cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${emulator} ${executable} -datatags
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result
  ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${executable} -datatags failed (${result})")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(text "")
set(functions "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
    continue()
  endif()
  set(function ${CMAKE_MATCH_1})
  set(tag "${CMAKE_MATCH_3}")
  list(APPEND functions ${function})
  if(tag STREQUAL "")
    set(selector ${function})
  else()
    set(selector "${function}:${tag}")
  endif()
  # ctest keeps its timings in a file of space-separated names.
  string(REPLACE " " "_" test "${name}.${selector}")
  set(command "")
  foreach(part IN LISTS emulator)
    string(APPEND command "[==[${part}]==] ")
  endforeach()
  string(APPEND text "add_test([==[${test}]==] ${command}[==[${executable}]==] [==[${selector}]==])\n")
  string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES WORKING_DIRECTORY [==[${working_directory}]==]")
  foreach(property IN LISTS properties)
    string(APPEND text " [==[${property}]==]")
  endforeach()
  if(function IN_LIST locked_cases)
    string(APPEND text " RESOURCE_LOCK [==[${lock}]==]")
  endif()
  string(APPEND text ")\n")
endforeach()

if(functions STREQUAL "")
  message(FATAL_ERROR "${executable} lists no test cases")
endif()
# A renamed case must not lose its lock unnoticed.
foreach(function IN LISTS locked_cases)
  if(NOT function IN_LIST functions)
    message(FATAL_ERROR "${name}: locked case ${function} is not a test function")
  endif()
endforeach()
file(WRITE "${output}" "${text}")
