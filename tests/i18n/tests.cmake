# SPDX-License-Identifier: GPL-3.0-or-later
# tests of i18n: the translation file, the catalogue, and the window's captions
zarvik_add_test(test_i18n_translation_file_format SOURCES i18n/test_translation_file_format.cpp)
zarvik_add_test(test_i18n_translation_catalogue SOURCES i18n/test_translation_catalogue.cpp)
target_compile_definitions(test_i18n_translation_catalogue PRIVATE
  ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
zarvik_add_test(test_i18n_window_translation SOURCES app/window_fixture.h i18n/test_window_translation.cpp LIBS zarvik_ui)
target_compile_definitions(test_i18n_window_translation PRIVATE
  ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
