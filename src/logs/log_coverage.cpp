// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_coverage.h"

#include <cmath>
#include <cstdint>
#include <map>

// Counts the forward steps between consecutive lines in a table of whole milliseconds, so that
// tiny rounding differences in the times do not split one spacing into many. The interval and the
// gaps both come from that table, the interval first because the gaps are measured against it.
log_coverage coverage_of(const log_data& data)
{
    log_coverage coverage;
    coverage.lines = data.size();
    coverage.first_time = data.first_time();
    coverage.last_time = data.last_time();

    std::map<std::int64_t, std::size_t> steps; // milliseconds, how often
    for (std::size_t i = 1; i < data.size(); ++i) {
        const double step = data.times[i] - data.times[i - 1];
        if (step > 0)
            ++steps[std::llround(step * 1000)];
    }
    std::size_t most = 0;
    for (const auto& [step, count] : steps) {
        if (count > most) { // ties go to the shorter step, met first
            most = count;
            coverage.interval = double(step) / 1000;
        }
    }
    if (coverage.interval > 0) {
        for (const auto& [step, count] : steps) {
            const double seconds = double(step) / 1000;
            // With steps of 1 s ten times, 2 s once and 5 s twice, the interval is 1 s; 2 s is not
            // over the limit, which leaves 2 gaps spanning 10 s.
            if (seconds > 2 * coverage.interval) {
                coverage.gaps += count;
                coverage.gap_seconds += seconds * double(count);
            }
        }
    }

    std::size_t missing = 0;
    for (const auto& column : data.values)
        for (float value : column)
            missing += std::isfinite(value) ? 0 : 1;
    if (data.size() > 0)
        coverage.missing_share = double(missing) / double(data.size() * parameter_count);
    return coverage;
}
