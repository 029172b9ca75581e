// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The energy an energy counter says was used between two times: its last
// reading minus its first. A counter that goes back (reset, or a meter
// replaced) starts a new part; the parts are summed and the result says so,
// since what was used between the last reading before the drop and the
// first after it is not known.
#include <cstddef>
#include <span>

struct energy_used_result {
    double used = 0;            // the parts' (last - first) summed
    bool went_back = false;     // the counter went back at least once
    std::size_t parts = 0;      // 0 with no reading, 1 when it never went back
    std::size_t readings = 0;   // readings taken (not "???")
    double first_time = 0;      // time of the first and last reading taken
    double last_time = 0;
    double first_reading = 0;   // the first and last reading taken
    double last_reading = 0;

    // At least one reading: `used` means something (0 for a single one).
    bool known() const { return readings > 0; }
};

// `times` and `readings` are the lines of a log in order, a NaN reading for
// "???" (skipped). Both spans have the same length; extra entries of the
// longer one are ignored.
energy_used_result energy_used(std::span<const double> times, std::span<const float> readings);
