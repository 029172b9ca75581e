# SPDX-License-Identifier: GPL-3.0-or-later
# The History window: CSV logs drawn against time.
zarvik_folder_library(history USES logs base QT Widgets)
target_sources(zarvik_history PRIVATE
  history/history_plot.h history/history_plot.cpp
  history/history_plot_painter.h history/history_plot_painter.cpp
  history/report_captions.h history/report_captions.cpp
  history/report_document.h history/report_document.cpp
  history/report_file.h history/report_file.cpp
  history/report_dialog.h history/report_dialog.cpp
  history/history_window_report.cpp
  history/history_graph.h history/history_graph.cpp
  history/log_loader.h history/log_loader.cpp
  history/history_captions.h history/history_captions.cpp
  history/history_window.h history/history_window.cpp
)
