# SPDX-License-Identifier: GPL-3.0-or-later
# tests of widgets
zarvik_add_test(test_widgets_picture_label SOURCES widgets/test_picture_label.cpp LIBS zarvik_ui)
