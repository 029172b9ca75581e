# SPDX-License-Identifier: GPL-3.0-or-later
# zarvik_folder_library(<folder> [USES <folders>...] [QT <modules>...])
#
# A folder of src/ is one static library, zarvik_<folder> ("comm/port" gives
# zarvik_comm_port). It links the libraries of the folders it USES and the Qt
# modules it names, and nothing else: that link line is the folder's rule too,
# as tests/layering checks each include against it.
function(zarvik_folder_library folder)
  cmake_parse_arguments(ARG "" "" "USES;QT" ${ARGN})
  string(REPLACE "/" "_" name "${folder}")
  set(target zarvik_${name})
  add_library(${target} STATIC)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${ZARVIK_WARNINGS})
  foreach(used IN LISTS ARG_USES)
    string(REPLACE "/" "_" used_name "${used}")
    target_link_libraries(${target} PUBLIC zarvik_${used_name})
  endforeach()
  foreach(module IN LISTS ARG_QT)
    target_link_libraries(${target} PUBLIC Qt6::${module})
  endforeach()
  string(REPLACE ";" "," uses "${ARG_USES}")
  string(REPLACE ";" "," modules "${ARG_QT}")
  set_property(GLOBAL APPEND PROPERTY ZARVIK_FOLDER_RULES "${folder}|${uses}|${modules}")
endfunction()
