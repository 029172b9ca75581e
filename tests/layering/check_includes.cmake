# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DRULES=<file> -DSOURCE_DIR=<src> -P check_includes.cmake
#
# Fails when a folder of src/ includes a folder its library does not link, or
# a Qt Gui or Widgets header while its library links neither, when a library
# without widgets gets them through a folder it uses, when a library lists a
# file from another folder, or when a folder with sources is no library.
# RULES (written at configure time) sets zarvik_folders, uses_<folder>,
# modules_<folder>, sources_<folder> and qt_headers_<module>.
cmake_minimum_required(VERSION 3.25)
include(${RULES})

set(problems "")
macro(problem text)
  list(APPEND problems "${text}")
endmacro()

# What each folder may reach: its own uses and theirs. A library is made after
# the ones it links, so one pass in that order is enough.
foreach(folder IN LISTS zarvik_folders)
  set(reach_${folder} ${uses_${folder}})
  set(qt_${folder} ${modules_${folder}})
  foreach(used IN LISTS uses_${folder})
    list(APPEND reach_${folder} ${reach_${used}})
    list(APPEND qt_${folder} ${qt_${used}})
  endforeach()
  list(REMOVE_DUPLICATES reach_${folder})
  list(REMOVE_DUPLICATES qt_${folder})
  if("Widgets" IN_LIST qt_${folder})
    list(APPEND qt_${folder} Gui)
  endif()
  if(NOT "Widgets" IN_LIST modules_${folder} AND "Widgets" IN_LIST qt_${folder})
    problem("${folder} has no widgets, but a folder it uses links Qt Widgets")
  endif()
endforeach()

foreach(folder IN LISTS zarvik_folders)
  foreach(source IN LISTS sources_${folder})
    get_filename_component(source_folder "${source}" DIRECTORY)
    if(NOT source_folder STREQUAL folder)
      problem("the ${folder} library lists ${source}, which is not in ${folder}/")
    endif()
  endforeach()

  file(GLOB files LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      if(line MATCHES "include[ \t]*\"([^\"]+)\"")
        get_filename_component(included_folder "${CMAKE_MATCH_1}" DIRECTORY)
        if(included_folder AND NOT included_folder STREQUAL folder AND included_folder IN_LIST zarvik_folders
           AND NOT included_folder IN_LIST reach_${folder})
          problem("${shown} includes ${CMAKE_MATCH_1}, but ${folder} does not use ${included_folder}")
        endif()
      elseif(line MATCHES "include[ \t]*<([^>]+)>")
        set(header "${CMAKE_MATCH_1}")
        foreach(module Gui Widgets)
          if(NOT module IN_LIST qt_${folder})
            if(header IN_LIST qt_headers_${module} OR header MATCHES "^Qt${module}(/|$)")
              problem("${shown} includes <${header}> of Qt ${module}, which ${folder} does not link")
            endif()
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

# Every folder with sources is one of the libraries.
file(GLOB_RECURSE all_sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS all_sources)
  get_filename_component(source_folder "${source}" DIRECTORY)
  if(NOT source_folder IN_LIST zarvik_folders)
    problem("${source} is in ${source_folder}/, which is no library")
  endif()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The folders break their layering:\n  ${text}")
endif()
list(LENGTH zarvik_folders count)
message(STATUS "${count} folders keep to their link lines")
