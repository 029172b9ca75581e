# SPDX-License-Identifier: GPL-3.0-or-later
# tests of base
zarvik_add_test(test_base_numeric_text SOURCES base/test_numeric_text.cpp)
zarvik_add_test(test_base_program_folders SOURCES base/test_program_folders.cpp)
zarvik_add_test(test_base_text_file SOURCES base/test_text_file.cpp)
