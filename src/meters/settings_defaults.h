// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a fresh installation starts with, and the range a log interval must
// lie in: the window, the settings reader and writer and the logger ask here.
#include "comm/port/line_settings.h"
#include "comm/port_number_text.h"

#include <QString>

// The port number and line settings come from the communication layer:
// default_comm_number_text and default_line_settings_text.

inline constexpr double default_log_interval = 12;
inline const QString default_log_interval_text = QString::number(default_log_interval);

// With the interval in minutes the log timer ticks every half minute and
// counts the ticks.
inline constexpr int log_minutes_tick_ms = 30000;

// Typed or read from meters.txt, an interval is taken from 1 up to, not
// including, 60 (seconds or minutes).
constexpr bool log_interval_accepted(double value)
{
    return value >= 1 && value < 60;
}
// The log tick keeps 1 to 59 and puts the default back otherwise, so 59.5
// is taken when typed and replaced at the next tick.
constexpr bool log_interval_kept(double value)
{
    return value >= 1 && value <= 59;
}

// The trend's sliders in file order: voltage scale, voltage offset, current
// scale, current offset.
inline constexpr int default_voltage_scale = 260;
inline constexpr int default_voltage_offset = 0;
inline constexpr int default_current_scale = 200;
inline constexpr int default_current_offset = 0;
