// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every caption the History window shows, as the program writes it: the
// msgid a translation file gives it by. Shown through the translation.
#include <QStringList>

namespace history_caption {
inline constexpr char window[] = "History";
inline constexpr char menu_file[] = "File";
inline constexpr char open[] = "Open log…";
inline constexpr char export_picture[] = "Export picture…";
inline constexpr char export_range[] = "Export the range as CSV…";
inline constexpr char close[] = "Close";
inline constexpr char menu_view[] = "View";
inline constexpr char show_all[] = "Show all";
inline constexpr char cancel[] = "Cancel";
inline constexpr char reading[] = "Reading %1";
inline constexpr char cannot_read[] = "Cannot read %1: %2";
inline constexpr char cannot_write[] = "Cannot write %1: %2";
inline constexpr char no_lines[] = "No lines of a log in %1";
inline constexpr char lines[] = "%1 lines";
inline constexpr char torn_lines[] = "%1 torn or glued";
inline constexpr char unreadable_lines[] = "%1 unreadable";
inline constexpr char time_back_lines[] = "%1 going back in time";
inline constexpr char missing_values[] = "%1 values missing";
inline constexpr char bad_values[] = "%1 values not a number";
inline constexpr char plot_name[] = "Plot of the logs";
inline constexpr char plot_range[] = "%1 to %2";
inline constexpr char quantities[] = "Quantities";
inline constexpr char no_line_here[] = "no line here";
inline constexpr char no_values_in_view[] = "no values in view";
inline constexpr char statistics[] = "Statistics";
inline constexpr char statistics_line[] = "%1: least %2 at %3, greatest %4 at %5, mean %6";
inline constexpr char energy_used_line[] = "used %1";
inline constexpr char counter_went_back[] = "the counter went back: %1 parts summed";
inline constexpr char follow[] = "Follow";
inline constexpr char last_hour[] = "Last hour";
inline constexpr char last_day[] = "Last day";
inline constexpr char last_week[] = "Last week";
inline constexpr char all[] = "All";
inline constexpr char too_many_logs[] = "Only %1 logs can be shown at once: %2 were not opened.";
} // namespace history_caption

// All of them, the captions of the quantity groups too, each once: what a
// translation template lists for the History window.
QStringList history_caption_texts();
