// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_data.h"

#include <algorithm>

double log_data::first_time() const
{
    if (times.empty())
        return 0;
    double earliest = times.front();
    for (std::size_t k = 0; k < segment_starts.size(); ++k)
        earliest = std::min(earliest, times[segment_begin(k)]);
    return earliest;
}

double log_data::last_time() const
{
    if (times.empty())
        return 0;
    double latest = times.back();
    for (std::size_t k = 0; k < segment_starts.size(); ++k)
        latest = std::max(latest, times[segment_end(k) - 1]);
    return latest;
}

void mark_log_gaps(log_data& data)
{
    const std::size_t n = data.times.size();
    data.gap_before.assign(n, false);
    std::vector<double> steps;
    steps.reserve(n);
    for (std::size_t i = 1; i < n; ++i) {
        const double step = data.times[i] - data.times[i - 1];
        if (step > 0)
            steps.push_back(step);
    }
    data.typical_interval = 0;
    if (!steps.empty()) {
        auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        data.typical_interval = *middle;
    }
    const double gap = data.typical_interval * log_gap_factor;
    for (std::size_t i = 1; i < n; ++i)
        data.gap_before[i] = data.typical_interval > 0 && data.times[i] - data.times[i - 1] > gap;
    for (std::size_t start : data.segment_starts)
        if (start > 0 && start < n)
            data.gap_before[start] = true;
}
