# SPDX-License-Identifier: GPL-3.0-or-later
# tests of history: the History window's drawing as data, and the window on fakes
zarvik_add_test(test_history_plot SOURCES history/test_history_plot.cpp LIBS zarvik_ui)
zarvik_add_test(test_history_window SOURCES history/test_history_window.cpp LIBS zarvik_ui)
zarvik_add_test(test_history_report SOURCES history/test_history_report.cpp LIBS zarvik_ui)
target_compile_definitions(test_history_report PRIVATE ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
