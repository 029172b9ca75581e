# SPDX-License-Identifier: GPL-3.0-or-later
# tests of i18n: the translation file and the catalogue
zarvik_add_test(test_i18n_translation_file_format SOURCES i18n/test_translation_file_format.cpp)
zarvik_add_test(test_i18n_translation_catalogue SOURCES i18n/test_translation_catalogue.cpp)
target_compile_definitions(test_i18n_translation_catalogue PRIVATE
  ZARVIK_HEBREW_PO="${PROJECT_SOURCE_DIR}/i18n/Hebrew.po")
