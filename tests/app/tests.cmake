# tests of app: the main window on fakes, offscreen
zarvik_add_test(test_window_startup SOURCES app/window_fixture.h app/test_window_startup.cpp LIBS zarvik_ui)
zarvik_add_test(test_window_meters SOURCES app/window_fixture.h app/test_window_meters.cpp LIBS zarvik_ui)
zarvik_add_test(test_program_folders SOURCES app/test_program_folders.cpp LIBS zarvik_ui)
zarvik_add_test(test_window_help SOURCES app/window_fixture.h app/test_window_help.cpp LIBS zarvik_ui)
zarvik_add_test(test_window_clock SOURCES app/window_fixture.h app/test_window_clock.cpp LIBS zarvik_ui)
zarvik_add_test(test_window_trend SOURCES app/window_fixture.h app/test_window_trend.cpp LIBS zarvik_ui)
zarvik_add_test(test_window_log SOURCES app/window_fixture.h app/test_window_log.cpp LIBS zarvik_ui)

# --help and --version print and end with 0 without a display (no platform plugin is loaded).
foreach(option --help --version)
  add_test(NAME zarvik_reader${option}_without_display
           COMMAND sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$0\" ${option}) && printf '%s' \"$out\" | grep -q -- \"$1\""
                   $<TARGET_FILE:zarvik-reader> $<IF:$<STREQUAL:${option},--help>,--demo,ZarvikReader>)
endforeach()
