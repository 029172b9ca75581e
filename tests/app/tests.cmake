# SPDX-License-Identifier: GPL-3.0-or-later
# tests of app: the main window on fakes, offscreen
zarvik_add_test(test_app_window_startup SOURCES app/window_fixture.h app/test_window_startup.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_meters SOURCES app/window_fixture.h app/test_window_meters.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_help SOURCES app/window_fixture.h app/test_window_help.cpp LIBS zarvik_ui)
target_compile_definitions(test_app_window_help PRIVATE ZARVIK_HELP_DIR="${PROJECT_SOURCE_DIR}/help")
zarvik_add_test(test_app_window_clock SOURCES app/window_fixture.h app/test_window_clock.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_trend SOURCES app/window_fixture.h app/test_window_trend.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_log SOURCES app/window_fixture.h app/test_window_log.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_wire_trace SOURCES app/window_fixture.h app/test_window_wire_trace.cpp
                LIBS zarvik_ui zarvik_sim)
target_compile_definitions(test_app_window_wire_trace PRIVATE
                           ZARVIK_WIRE_TRACE="${CMAKE_CURRENT_SOURCE_DIR}/app/wire_trace.txt")
zarvik_add_test(test_app_window_history SOURCES app/window_fixture.h app/test_window_history.cpp LIBS zarvik_ui)
target_compile_definitions(test_app_window_history PRIVATE ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
zarvik_add_test(test_app_window_site SOURCES app/window_fixture.h app/test_window_site.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_site_screen SOURCES app/window_fixture.h app/test_window_site_screen.cpp
                LIBS zarvik_ui zarvik_sim)
target_compile_definitions(test_app_window_site_screen PRIVATE
                           ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
if(UNIX)
  zarvik_add_test(test_app_reader_hand_off SOURCES app/test_reader_hand_off.cpp LIBS zarvik_ui)
  zarvik_add_test(test_app_history_only SOURCES app/test_history_only.cpp LIBS zarvik_ui)
endif()

# --help and --version print and end with 0 without a display (no platform plugin is loaded).
# A shell test: the Windows build tries its program under Wine (scripts/test-windows.sh).
if(UNIX)
foreach(option --help --version)
  add_test(NAME test_app_reader${option}_without_display
           COMMAND sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" ${option}) && printf '%s' \"$out\" | grep -q -- \"$1\""
                   $<TARGET_FILE:zarvik-reader> $<IF:$<STREQUAL:${option},--help>,--demo,zarvik-reader>)
endforeach()

# Unknown options, and --screenshots without --demo, are refused with a message and status 1,
# without a display as with one.
foreach(case "--bogus|Unknown option 'bogus'" "-V|Unknown option 'V'" "--screenshots|Missing value after '--screenshots'"
             "--screenshots=shots|--screenshots works only with --demo")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 message)
  string(MAKE_C_IDENTIFIER "${option}" name)
  add_test(NAME test_app_reader_refuses${name}_without_display
           COMMAND sh -c "err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" \"$1\" 2>&1 >/dev/null); status=$?; printf '%s\\n' \"$err\"; [ $status -eq 1 ] && printf '%s' \"$err\" | grep -qF -- \"$2\""
                   $<TARGET_FILE:zarvik-reader> "${option}" "${message}")
endforeach()
# Files are opened without meters: not with the demo's.
add_test(NAME test_app_reader_refuses_files_with_demo_without_display
         COMMAND sh -c "err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" --demo some.csv 2>&1 >/dev/null); status=$?; printf '%s\\n' \"$err\"; [ $status -eq 1 ] && printf '%s' \"$err\" | grep -qF -- 'files to open do not go with --demo'"
                 $<TARGET_FILE:zarvik-reader>)
endif()
