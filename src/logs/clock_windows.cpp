// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/clock_windows.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

struct window_sum {
    double sum = 0;
    std::size_t lines = 0;
};

} // namespace

std::vector<window_mean> clock_window_means(std::span<const double> times, std::span<const float> values,
                                            double window_seconds, double interval)
{
    std::vector<window_mean> windows;
    if (window_seconds <= 0)
        return windows;
    // Lines mostly come in time order: a running window, flushed into the map
    // when the next line falls into another, keeps the map out of the loop.
    std::map<std::int64_t, window_sum> sums;
    const std::size_t n = std::min(times.size(), values.size());
    std::int64_t current = 0;
    window_sum running;
    const auto flush = [&] {
        if (running.lines == 0)
            return;
        window_sum& into = sums[current];
        into.sum += running.sum;
        into.lines += running.lines;
        running = {};
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(values[i]))
            continue;
        const auto index = static_cast<std::int64_t>(std::floor(times[i] / window_seconds));
        if (index != current) {
            flush();
            current = index;
        }
        running.sum += values[i];
        ++running.lines;
    }
    flush();

    // A window counts when at least two thirds of its lines are there; the
    // small allowance keeps 600 / 5 * 2/3 = 80 lines from failing by rounding.
    const double needed = interval > 0 ? window_seconds / interval * 2.0 / 3.0 - 1e-9 : 0;
    windows.reserve(sums.size());
    for (const auto& [index, sum] : sums) {
        window_mean window;
        window.start = double(index) * window_seconds;
        window.mean = sum.sum / double(sum.lines);
        window.lines = sum.lines;
        window.valid = interval > 0 && double(sum.lines) >= needed;
        windows.push_back(window);
    }
    return windows;
}

std::vector<window_mean> valid_windows(const std::vector<window_mean>& windows)
{
    std::vector<window_mean> valid;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(valid), [](const window_mean& w) { return w.valid; });
    return valid;
}

std::int64_t day_of(double t)
{
    return static_cast<std::int64_t>(std::floor(t / seconds_per_day));
}

std::int64_t week_start_of(std::int64_t day)
{
    // Day 0, 1 Jan 1970, was a Thursday: three days after a Monday.
    const std::int64_t after_monday = ((day + 3) % 7 + 7) % 7;
    return day - after_monday;
}
