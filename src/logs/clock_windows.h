// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Means of a log's values over fixed windows aligned to the clock (15-minute
// demand, 10-minute voltage means), and the calendar a log's times fall in.
// Times are the log's wall-clock seconds read as if UTC (log_data).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct window_mean {
    double start = 0;       // the window's first second, a multiple of its length
    double mean = 0;        // of the values in it that were not "???"
    std::size_t lines = 0;  // values taken
    bool valid = false;     // at least two thirds of the lines expected at the interval
};

// Every window holding at least one value, in time order. `interval` is the
// log's spacing of lines: a window expects length / interval of them. No
// window is valid without an interval.
std::vector<window_mean> clock_window_means(std::span<const double> times, std::span<const float> values,
                                            double window_seconds, double interval);

// Only the valid ones.
std::vector<window_mean> valid_windows(const std::vector<window_mean>& windows);

inline constexpr double seconds_per_day = 86400;

// The day a time falls in, counted from 1 Jan 1970.
std::int64_t day_of(double t);
// The Monday that starts the calendar week of a day.
std::int64_t week_start_of(std::int64_t day);
