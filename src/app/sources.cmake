# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(app USES history display meters logs i18n widgets comm comm/port base QT Widgets)
target_sources(zarvik_app PRIVATE
  app/platform_qt.h app/platform_qt.cpp
  app/main_window.h app/main_window.cpp
  app/main_window_startup.cpp
  app/main_window_meters.cpp
  app/main_window_comm.cpp
  app/main_window_screens.cpp
  app/main_window_polling.cpp
  app/main_window_trend.cpp
  app/main_window_log.cpp
  app/main_window_clock.cpp
  app/main_window_help.cpp
  app/main_window_translation.cpp
  app/main_window_status.cpp
  app/main_window_history.cpp
  app/main_window_site.cpp
  app/hand_off_message.h app/hand_off_message.cpp
  app/reader_hand_off.h app/reader_hand_off.cpp
  app/history_only.h app/history_only.cpp
  app/report_command.h app/report_command.cpp
  app/about_box.h app/about_box.cpp
  app/window_system_check.h app/window_system_check.cpp
  app/own_messages.h
  app/help_window.h app/help_window.cpp
)
# A window program on Windows: no console opens beside it (app/console_output.*
# reaches the console it was started from).
add_executable(zarvik-reader WIN32
  app/main.cpp
  app/console_output.h app/console_output.cpp
  app/screenshot_tour.h app/screenshot_tour.cpp
)
target_link_libraries(zarvik-reader PRIVATE zarvik_app zarvik_demo)
target_compile_options(zarvik-reader PRIVATE ${ZARVIK_WARNINGS})
zarvik_windows_resources(zarvik-reader "Zarvik Reader: reads Zarvik power meters")
include(app/shipped_files.cmake)
