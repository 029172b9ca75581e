// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one column of a log holds in a time range: its least and greatest
// value with their times, its mean, and for an energy counter the energy
// used. Lines count where their time is in the range (both ends in), in the
// order of the file, "???" left out.
#include "logs/energy_used.h"
#include "logs/log_data.h"
#include "logs/log_decimation.h"

#include <optional>

struct column_statistics {
    std::size_t values = 0; // in the range, "???" left out
    float least = 0;
    double least_time = 0;  // the first line with it
    float greatest = 0;
    double greatest_time = 0;
    double mean = 0;
    // For an energy counter only.
    std::optional<energy_used_result> energy;
};

column_statistics range_statistics(const log_data& data, std::size_t column, const time_range& range);
