// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/energy_used.h"

#include <algorithm>
#include <cmath>

energy_used_result energy_used(std::span<const double> times, std::span<const float> readings)
{
    energy_used_result result;
    const std::size_t n = std::min(times.size(), readings.size());
    double part_first = 0;
    double previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float reading = readings[i];
        if (!std::isfinite(reading))
            continue;
        const double value = reading;
        if (result.readings == 0) {
            result.first_time = times[i];
            result.first_reading = value;
            result.parts = 1;
            part_first = value;
        } else if (value < previous) {
            result.used += previous - part_first;
            result.went_back = true;
            ++result.parts;
            part_first = value;
        }
        previous = value;
        result.last_time = times[i];
        result.last_reading = value;
        ++result.readings;
    }
    if (result.readings > 0)
        result.used += previous - part_first;
    return result;
}
