# SPDX-License-Identifier: GPL-3.0-or-later
# The program's pictures, drawn as SVG, built into it as resources under
# :/pictures. As PNG (the default, and the only way on Windows, which has no
# Qt Svg): rendered at build time at 1x and 2x, so that no SVG renderer is
# loaded at run time. As SVG: as drawn, through Qt Svg.
set(ZARVIK_PICTURE_NAMES meter_n4 meter_s2 meter_s1 meter_none log_back comm_back languages about_banner
    zarvik-reader)
option(ZARVIK_SVG_PICTURES "Build the pictures in as SVG (needs Qt Svg) instead of PNG" OFF)

set(picture_folder ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(picture_qrc ${picture_folder}/pictures.qrc)
set(qrc_lines "")
set(picture_files "")
if(ZARVIK_SVG_PICTURES)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Svg)
  target_link_libraries(zarvik_widgets PUBLIC Qt6::Svg)
  target_compile_definitions(zarvik_widgets PRIVATE ZARVIK_PICTURE_SUFFIX=".svg")
  foreach(name IN LISTS ZARVIK_PICTURE_NAMES)
    string(APPEND qrc_lines "    <file alias=\"${name}.svg\">${CMAKE_CURRENT_SOURCE_DIR}/app/pictures/${name}.svg</file>\n")
    list(APPEND picture_files ${CMAKE_CURRENT_SOURCE_DIR}/app/pictures/${name}.svg)
  endforeach()
else()
  find_program(ZARVIK_RSVG_CONVERT rsvg-convert REQUIRED)
  target_compile_definitions(zarvik_widgets PRIVATE ZARVIK_PICTURE_SUFFIX=".png")
  foreach(name IN LISTS ZARVIK_PICTURE_NAMES)
    set(svg ${CMAKE_CURRENT_SOURCE_DIR}/app/pictures/${name}.svg)
    foreach(scale 1 2)
      if(scale EQUAL 1)
        set(png ${name}.png)
      else()
        set(png ${name}@${scale}x.png)
      endif()
      add_custom_command(OUTPUT ${picture_folder}/${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${picture_folder}
        COMMAND ${ZARVIK_RSVG_CONVERT} --zoom=${scale} --format=png --output=${picture_folder}/${png} ${svg}
        DEPENDS ${svg}
        COMMENT "Rendering ${png}"
        VERBATIM)
      string(APPEND qrc_lines "    <file alias=\"${png}\">${picture_folder}/${png}</file>\n")
      list(APPEND picture_files ${picture_folder}/${png})
    endforeach()
  endforeach()
endif()
file(CONFIGURE OUTPUT ${picture_qrc}
     CONTENT "<RCC>\n  <qresource prefix=\"/pictures\">\n${qrc_lines}  </qresource>\n</RCC>\n")
set(picture_source ${picture_folder}/qrc_pictures.cpp)
add_custom_command(OUTPUT ${picture_source}
  COMMAND Qt6::rcc --name pictures --output ${picture_source} ${picture_qrc}
  DEPENDS ${picture_qrc} ${picture_files}
  COMMENT "Building the pictures in"
  VERBATIM)
set_source_files_properties(${picture_source} PROPERTIES SKIP_AUTOGEN ON)
# A static library's resources are registered by a symbol nothing else refers
# to: an object library keeps them from being dropped at the link.
add_library(zarvik_pictures OBJECT ${picture_source})
target_link_libraries(zarvik_pictures PRIVATE Qt6::Core)
set_target_properties(zarvik_pictures PROPERTIES AUTOMOC OFF AUTORCC OFF)
target_link_libraries(zarvik_widgets INTERFACE $<TARGET_OBJECTS:zarvik_pictures>)
add_dependencies(zarvik_widgets zarvik_pictures)
