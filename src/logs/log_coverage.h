// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How well a log covers its period: its interval (the most common spacing of
// consecutive lines), the gaps longer than two intervals, and the share of
// values that were "???".
#include "logs/log_data.h"

#include <cstddef>

struct log_coverage {
    double first_time = 0;
    double last_time = 0;
    std::size_t lines = 0;
    double interval = 0;          // 0 with fewer than two lines a step apart
    std::size_t gaps = 0;         // steps longer than two intervals
    double gap_seconds = 0;       // the time those steps span, together
    double missing_share = 0;     // of all values, 0..1
};

// Steps between lines are taken to the millisecond; a step back in time (the
// clock was set back) is neither a spacing nor a gap.
log_coverage coverage_of(const log_data& data);
