// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/round_rules.h"

#include "comm/parameter_catalogue.h"

#include <algorithm>
#include <cmath>

// Two kinds of timing arithmetic: one moves a meter's CSV line along its grid, the other estimates
// a serial round and sets it against the interval the user asked for. Nothing here keeps state.
double next_line_due(double due, double interval, double now)
{
    // Without a positive interval there is no grid to divide by, so a line is due at once.
    if (!(interval > 0))
        return now;
    // With due 100, interval 60 and now 250, floor(150 / 60) + 1 = 3 steps give 280; a now exactly
    // on 160 gives 220.
    const double steps = std::floor((now - due) / interval) + 1;
    // At least one step, so a now before due still moves on to the next point.
    return due + std::max(1.0, steps) * interval;
}

double serial_round_seconds(std::size_t serial_meters, double request_spacing)
{
    constexpr double pacing_slack = 0.0015; // measured: 0.2015 s a request
    return static_cast<double>(serial_meters) * parameter_count * (request_spacing + pacing_slack);
}

QString interval_warning(std::size_t serial_meters, double interval, double request_spacing)
{
    // 15 meters at a spacing of 0.2 s: 15 x 40 x 0.2015 = 120.9, said as 121; an interval of 121
    // passes, 120 warns.
    const double round = serial_round_seconds(serial_meters, request_spacing);
    // Within the rounding it says, the interval is kept well enough.
    if (serial_meters == 0 || static_cast<double>(std::lround(round)) <= interval)
        return {};
    return QStringLiteral("%1 serial meter(s) need about %2 s a round: each gets a line about every %2 s, "
                          "not every %3 s")
        .arg(serial_meters)
        .arg(std::lround(round))
        .arg(interval);
}
