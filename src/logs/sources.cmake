# SPDX-License-Identifier: GPL-3.0-or-later
# zarvik_logs: the program's CSV log format and its writers, reading the logs
# back into columns, and what a plot of them needs (runs, decimation, axis
# steps, export). Qt Core only.
zarvik_folder_library(logs USES comm base QT Core)
target_sources(zarvik_logs PRIVATE
  logs/csv_log.h logs/csv_log.cpp
  logs/csv_log_file.h logs/csv_log_file.cpp
  logs/log_data.h logs/log_data.cpp
  logs/log_parser.h logs/log_parser.cpp
  logs/log_reader.h logs/log_reader.cpp
  logs/log_assembly.h logs/log_assembly.cpp
  logs/log_column_addition.h logs/log_column_addition.cpp
  logs/log_quantities.h logs/log_quantities.cpp
  logs/min_max_pyramid.h logs/min_max_pyramid.cpp
  logs/log_decimation.h logs/log_decimation.cpp
  logs/axis_ticks.h logs/axis_ticks.cpp
  logs/log_export.h logs/log_export.cpp
  logs/view_range.h logs/view_range.cpp
  logs/range_statistics.h logs/range_statistics.cpp
  logs/log_follower.h logs/log_follower.cpp
  logs/energy_used.h logs/energy_used.cpp
  logs/clock_windows.h logs/clock_windows.cpp
  logs/log_coverage.h logs/log_coverage.cpp
  logs/energy_figures.h logs/energy_figures.cpp
  logs/supply_quality.h logs/supply_quality.cpp
  logs/report_figures.h logs/report_figures.cpp
)
