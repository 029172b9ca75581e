# SPDX-License-Identifier: GPL-3.0-or-later
# tests of e2e
if(UNIX)
  zarvik_add_test(test_e2e_serial SOURCES e2e/test_e2e_serial.cpp LIBS zarvik_sim)
  # Its LAN meters answer discovery broadcasts, which the discovery tests count.
  zarvik_add_test(test_e2e_demo_start SOURCES e2e/test_demo_start.cpp LIBS zarvik_demo LOCK lan_ports)
  # Real time on the simulated meters: each case is a ctest entry of its own.
  # Only the case with LAN meters binds their addresses.
  zarvik_add_test(test_e2e_window SOURCES e2e/test_e2e_window.cpp LIBS zarvik_ui zarvik_sim
                  EACH_CASE LOCK lan_ports LOCKED_CASES selected_lan_meter_fills_the_table_from_one_reply)
  # The real program, ended by a signal.
  zarvik_add_test(test_e2e_reader_signals SOURCES e2e/test_reader_signals.cpp e2e/reader_copy.h LIBS zarvik_sim)
  target_compile_definitions(test_e2e_reader_signals PRIVATE ZARVIK_READER="$<TARGET_FILE:zarvik-reader>")
  add_dependencies(test_e2e_reader_signals zarvik-reader)
  # The real program started with files, alone and beside a reader that polls.
  zarvik_add_test(test_e2e_reader_files SOURCES e2e/test_reader_files.cpp e2e/reader_copy.h LIBS zarvik_ui zarvik_sim EACH_CASE)
  target_compile_definitions(test_e2e_reader_files PRIVATE ZARVIK_READER="$<TARGET_FILE:zarvik-reader>")
  add_dependencies(test_e2e_reader_files zarvik-reader)
  # The real program without a window system.
  zarvik_add_test(test_e2e_reader_no_display SOURCES e2e/test_reader_no_display.cpp e2e/reader_copy.h)
  target_compile_definitions(test_e2e_reader_no_display PRIVATE ZARVIK_READER="$<TARGET_FILE:zarvik-reader>")
  add_dependencies(test_e2e_reader_no_display zarvik-reader)
  # The logger's CSV made into a report by the real program, read back with pdftotext.
  zarvik_add_test(test_e2e_report SOURCES e2e/test_report_command.cpp LIBS zarvik_logger zarvik_sim)
  target_compile_definitions(test_e2e_report PRIVATE ZARVIK_READER="$<TARGET_FILE:zarvik-reader>"
                             ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
  add_dependencies(test_e2e_report zarvik-reader)
  # The History window following what the real logger writes.
  zarvik_add_test(test_e2e_history_follow SOURCES e2e/test_history_follow.cpp LIBS zarvik_ui zarvik_sim)
  target_compile_definitions(test_e2e_history_follow PRIVATE ZARVIK_LOGGER_PROGRAM="$<TARGET_FILE:zarvik-logger>")
  add_dependencies(test_e2e_history_follow zarvik-logger)
endif()
# The logger's page in headless Chromium, in a network namespace of its own
# with only loopback where the system allows one.
if(UNIX AND ZARVIK_METRICS)
  add_executable(test_e2e_logger_page e2e/test_logger_page.cpp)
  target_link_libraries(test_e2e_logger_page PRIVATE Qt6::Test zarvik_test_fakes zarvik_core zarvik_sim)
  target_compile_options(test_e2e_logger_page PRIVATE ${ZARVIK_WARNINGS})
  target_compile_definitions(test_e2e_logger_page PRIVATE ZARVIK_LOGGER_PROGRAM="$<TARGET_FILE:zarvik-logger>")
  set_target_properties(test_e2e_logger_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(test_e2e_logger_page zarvik-logger)
  add_test(NAME test_e2e_logger_page
           COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/in_loopback_namespace.sh $<TARGET_FILE:test_e2e_logger_page>)
  # A browser, the logger and meters answering in real time: counted as three cores.
  set_tests_properties(test_e2e_logger_page PROPERTIES TIMEOUT 300 PROCESSORS 3 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
zarvik_add_test(test_e2e_lan SOURCES e2e/test_e2e_lan.cpp LIBS zarvik_sim)
# On a pseudo-terminal where there are some, and on the in-process line of the Windows demo.
zarvik_add_test(test_e2e_demo_segments SOURCES e2e/test_demo_segments.cpp LIBS zarvik_demo)
zarvik_add_test(test_e2e_demo_discovery SOURCES e2e/test_demo_discovery.cpp LIBS zarvik_demo)
# The window on the Win32 serial port under Wine, against a Linux zarvik-sim
# that scripts/test-windows.sh starts; skips without it.
if(WIN32)
  zarvik_add_test(test_e2e_wine SOURCES e2e/test_e2e_wine.cpp LIBS zarvik_ui zarvik_sim)
endif()
