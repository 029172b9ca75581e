# SPDX-License-Identifier: GPL-3.0-or-later
# tests of display: the trend's drawing, fit and texts
zarvik_add_test(test_display_trend SOURCES display/test_trend_display.cpp LIBS zarvik_ui)
# tests of display: the traffic view lines and the status bar texts
zarvik_add_test(test_display_traffic_log SOURCES display/test_traffic_log.cpp LIBS zarvik_display)
# tests of display: the rows of the whole-site view
zarvik_add_test(test_display_site_rows SOURCES display/test_site_rows.cpp LIBS zarvik_ui)
# tests of display: the communication settings screen, and the window's captions translated
zarvik_add_test(test_display_comm_settings_screen SOURCES display/test_comm_settings_screen.cpp LIBS zarvik_ui)
zarvik_add_test(test_display_window_translation SOURCES app/window_fixture.h display/test_window_translation.cpp
                LIBS zarvik_ui)
target_compile_definitions(test_display_window_translation PRIVATE
  ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
