# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows programs' resources: the icon, version information taken from
# project(VERSION) (its one home), and the application manifest.
if(NOT WIN32)
  function(zarvik_windows_resources)
  endfunction()
  return()
endif()

enable_language(RC)
find_program(ZARVIK_RSVG_CONVERT rsvg-convert REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(zarvik_windows_folder ${CMAKE_CURRENT_LIST_DIR})
set(zarvik_icon_folder ${CMAKE_BINARY_DIR}/windows-resources)
set(zarvik_icon ${zarvik_icon_folder}/zarvik-reader.ico)
set(zarvik_icon_svg ${CMAKE_SOURCE_DIR}/src/app/pictures/zarvik-reader.svg)
set(zarvik_icon_pngs "")
foreach(size 16 24 32 48 64 256)
  set(png ${zarvik_icon_folder}/icon-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zarvik_icon_folder}
    COMMAND ${ZARVIK_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio --format=png
            --output=${png} ${zarvik_icon_svg}
    DEPENDS ${zarvik_icon_svg}
    VERBATIM)
  list(APPEND zarvik_icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${zarvik_icon}
  COMMAND Python3::Interpreter ${zarvik_windows_folder}/make_ico.py ${zarvik_icon} ${zarvik_icon_pngs}
  DEPENDS ${zarvik_icon_pngs} ${zarvik_windows_folder}/make_ico.py
  COMMENT "Making zarvik-reader.ico"
  VERBATIM)
add_custom_target(zarvik_windows_icon DEPENDS ${zarvik_icon})

# target: an executable; description: its FileDescription.
function(zarvik_windows_resources target description)
  set(ZARVIK_RC_DESCRIPTION "${description}")
  set(ZARVIK_RC_FILE_NAME "${target}.exe")
  set(ZARVIK_RC_ICON "${zarvik_icon}")
  set(ZARVIK_RC_MANIFEST "${zarvik_windows_folder}/zarvik.manifest")
  set(rc ${zarvik_icon_folder}/${target}.rc)
  configure_file(${zarvik_windows_folder}/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${zarvik_icon};${ZARVIK_RC_MANIFEST}")
  add_dependencies(${target} zarvik_windows_icon)
endfunction()
