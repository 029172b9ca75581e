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

void append_log(log_data& into, log_data&& more)
{
    const std::size_t offset = into.size();
    if (more.size() > 0) {
        if (offset == 0) {
            into.date_separator = more.date_separator;
            into.time_separator = more.time_separator;
            into.segment_starts.push_back(0);
        } else if (more.times.front() < into.times.back()) {
            into.segment_starts.push_back(offset);
            ++into.counts.time_back_lines;
        }
        for (std::size_t k = 1; k < more.segment_starts.size(); ++k)
            into.segment_starts.push_back(offset + more.segment_starts[k]);
        into.times.insert(into.times.end(), more.times.begin(), more.times.end());
        for (std::size_t q = 0; q < into.values.size(); ++q)
            into.values[q].insert(into.values[q].end(), more.values[q].begin(), more.values[q].end());
    }
    log_counts& c = into.counts;
    const log_counts& m = more.counts;
    c.lines += m.lines;
    c.header_lines += m.header_lines;
    c.torn_lines += m.torn_lines;
    c.unreadable_lines += m.unreadable_lines;
    c.missing_values += m.missing_values;
    c.bad_values += m.bad_values;
    c.time_back_lines += m.time_back_lines;
    mark_log_gaps(into);
}
