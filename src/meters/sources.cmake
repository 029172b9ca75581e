# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(meters USES comm comm/port base QT Core)
target_sources(zarvik_meters PRIVATE
  meters/meter_entry.h
  meters/meter_list.h meters/meter_list.cpp
  meters/settings_fields.h meters/settings_fields.cpp
  meters/settings_file.h meters/settings_file.cpp
  meters/settings_defaults.h
  meters/settings_collector.h meters/settings_collector.cpp
  meters/address_rules.h meters/address_rules.cpp
)
