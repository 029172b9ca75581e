# SPDX-License-Identifier: GPL-3.0-or-later
# tests of meters
zarvik_add_test(test_meters_meter_list SOURCES meters/test_meter_list.cpp)
zarvik_add_test(test_meters_settings_file SOURCES meters/test_settings_file.cpp)
