# SPDX-License-Identifier: GPL-3.0-or-later
# tests of logs: reading CSV logs back, and what their plots are made of
zarvik_add_test(test_logs_csv_log SOURCES logs/test_csv_log.cpp LIBS zarvik_core)
zarvik_add_test(test_logs_reading SOURCES logs/test_log_reading.cpp LIBS zarvik_logs)
zarvik_add_test(test_logs_plotting SOURCES logs/test_log_plotting.cpp LIBS zarvik_logs)
zarvik_add_test(test_logs_energy_used SOURCES logs/test_energy_used.cpp LIBS zarvik_logs)
zarvik_add_test(test_logs_range_statistics SOURCES logs/test_range_statistics.cpp LIBS zarvik_logs)
zarvik_add_test(test_logs_report_figures SOURCES logs/test_report_figures.cpp LIBS zarvik_logs)
