# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(display USES meters logs i18n widgets comm comm/port base QT Widgets)
target_sources(zarvik_display PRIVATE
  display/trend_ring.h display/trend_ring.cpp
  display/meter_clock_rules.h display/meter_clock_rules.cpp
  display/trend_scales.h
  display/trend_texts.h display/trend_texts.cpp
  display/trend_fit.h display/trend_fit.cpp
  display/traffic_log.h display/traffic_log.cpp
)
target_sources(zarvik_display PRIVATE
  display/values_table_screen.h display/values_table_screen.cpp
  display/value_cell.h display/value_cell.cpp
  display/trend_screen.h display/trend_screen.cpp
  display/trend_plot.h display/trend_plot.cpp
  display/trend_plot_painter.h display/trend_plot_painter.cpp
  display/log_screens.h display/log_screens.cpp
  display/meter_clock_screen.h display/meter_clock_screen.cpp
  display/traffic_view.h display/traffic_view.cpp
  display/site_rows.h display/site_rows.cpp
  display/site_screen.h display/site_screen.cpp
  display/comm_settings_screen.h display/comm_settings_screen.cpp
  display/languages_screen.h display/languages_screen.cpp
  display/window_translation.h display/window_translation.cpp
)
