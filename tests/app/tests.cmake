# tests of app: the main window on fakes, offscreen
zarvik_add_test(test_app_window_startup SOURCES app/window_fixture.h app/test_window_startup.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_meters SOURCES app/window_fixture.h app/test_window_meters.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_program_folders SOURCES app/test_program_folders.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_help SOURCES app/window_fixture.h app/test_window_help.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_clock SOURCES app/window_fixture.h app/test_window_clock.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_trend SOURCES app/window_fixture.h app/test_window_trend.cpp LIBS zarvik_ui)
zarvik_add_test(test_app_window_log SOURCES app/window_fixture.h app/test_window_log.cpp LIBS zarvik_ui)
