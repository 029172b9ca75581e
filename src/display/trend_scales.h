// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "meters/settings_defaults.h"

// The trend's vertical ranges and sample spacing as the graph reads them:
// a voltage at voltage_bottom is drawn at y = 0, one at voltage_top at
// y = 100; the same for the currents. A sample of age a is drawn at x = a.
struct trend_scales {
    float voltage_bottom = default_voltage_offset;
    float voltage_top = default_voltage_offset + default_voltage_scale;
    float current_bottom = default_current_offset;
    float current_top = default_current_offset + default_current_scale;
    float seconds_per_sample = 2;
};

inline double voltage_to_y(const trend_scales& s, float volts)
{
    return static_cast<double>((volts - s.voltage_bottom) * 100.0f / (s.voltage_top - s.voltage_bottom));
}

inline double current_to_y(const trend_scales& s, float amperes)
{
    return static_cast<double>((amperes - s.current_bottom) * 100.0f / (s.current_top - s.current_bottom));
}

inline double y_to_voltage(const trend_scales& s, double y)
{
    return static_cast<double>(s.voltage_top - s.voltage_bottom) * y / 100 + static_cast<double>(s.voltage_bottom);
}

inline double y_to_current(const trend_scales& s, double y)
{
    return static_cast<double>(s.current_top - s.current_bottom) * y / 100 + static_cast<double>(s.current_bottom);
}
