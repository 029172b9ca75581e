# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(base QT Core)
target_link_libraries(zarvik_base PUBLIC zarvik_program_version)
target_sources(zarvik_base PRIVATE
  base/clocks.h
  base/platform.h
  base/system_clocks.h base/system_clocks.cpp
  base/numeric_text.h base/numeric_text.cpp
  base/value_text.h base/value_text.cpp
  base/ipv4_text.h base/ipv4_text.cpp
  base/paths.h base/paths.cpp
  base/file_writes.h base/file_writes.cpp
  base/deferred_sync.h base/deferred_sync.cpp
  base/text_file.h base/text_file.cpp
  base/twips.h
  base/stop_signals.h
  base/wine.h base/wine.cpp
  # Where the program keeps its files: shared with the logger.
  base/program_folders.h base/program_folders.cpp
)
if(WIN32)
  target_sources(zarvik_base PRIVATE base/stop_signals_win32.cpp base/code_page_win32.cpp)
else()
  target_sources(zarvik_base PRIVATE base/stop_signals.cpp)
endif()
