// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/energy_used.h"

#include <algorithm>
#include <cmath>

namespace {

// A log holds at most 7 significant digits, read back as a float: above
// 131 072 kWh a float is 1/128 kWh coarse, so 123456.7 - 123448.3 would come
// out as 8.406. Rounding back to the 7 digits written gives the reading as
// logged. Only the ends of each part are rounded, so it costs nothing per line.
double as_logged(float reading)
{
    const double value = reading;
    if (value == 0)
        return 0;
    const int digits_before_point = int(std::floor(std::log10(std::abs(value)))) + 1;
    const double scale = std::pow(10.0, 7 - digits_before_point);
    return std::round(value * scale) / scale;
}

} // namespace

energy_used_result energy_used(std::span<const double> times, std::span<const float> readings)
{
    energy_used_result result;
    const std::size_t n = std::min(times.size(), readings.size());
    float first = 0;
    float part_first = 0;
    float previous = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float reading = readings[i];
        if (!std::isfinite(reading))
            continue;
        if (result.readings == 0) {
            result.first_time = times[i];
            result.parts = 1;
            first = reading;
            part_first = reading;
        } else if (reading < previous) {
            result.used += as_logged(previous) - as_logged(part_first);
            result.went_back = true;
            ++result.parts;
            part_first = reading;
        }
        previous = reading;
        result.last_time = times[i];
        ++result.readings;
    }
    if (result.readings > 0) {
        result.used += as_logged(previous) - as_logged(part_first);
        result.first_reading = as_logged(first);
        result.last_reading = as_logged(previous);
    }
    return result;
}
