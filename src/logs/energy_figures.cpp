// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/energy_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>

namespace {

// Two stretches of one counter on the same day (the clock went back between
// them) counted together.
void add_stretch(energy_used_result& into, const energy_used_result& part)
{
    if (!part.known())
        return;
    // The first known stretch is copied whole, so its first reading and time stay as the day's
    // start.
    if (!into.known()) {
        into = part;
        return;
    }
    // Stretches must come in log order, since the later one's last reading replaces the earlier.
    // The change across the clock's step back lies in neither stretch and is not added.
    into.used += part.used;
    into.went_back = into.went_back || part.went_back;
    into.parts += part.parts;
    into.readings += part.readings;
    into.last_time = part.last_time;
    into.last_reading = part.last_reading;
}

} // namespace

// Runs each counter and phase over the whole log, then cuts the log into stretches of one day with
// times that never fall, for daily figures of the total phase only.
energy_figures energy_figures_of(const log_data& data)
{
    energy_figures figures;
    const std::span<const double> times(data.times);
    for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind)
        for (std::size_t phase = 0; phase < 4; ++phase)
            figures.counters[kind][phase] = energy_used(times, data.values[energy_column(kind, phase)]);

    std::map<std::int64_t, energy_day> days;
    const std::size_t n = data.size();
    for (std::size_t begin = 0; begin < n;) {
        const std::int64_t day = day_of(data.times[begin]);
        std::size_t end = begin + 1;
        while (end < n && day_of(data.times[end]) == day && data.times[end] >= data.times[end - 1])
            ++end;
        // From the reading before the day, unless the clock went back there.
        const std::size_t from = begin > 0 && data.times[begin - 1] <= data.times[begin] ? begin - 1 : begin;
        // A day met again after the clock went back finds its earlier entry here.
        energy_day& into = days[day];
        into.day = day;
        for (std::size_t kind = 0; kind < energy_counter_kinds; ++kind) {
            const std::span<const float> readings(data.values[energy_column(kind, total_phase)]);
            add_stretch(into.totals[kind], energy_used(times.subspan(from, end - from), readings.subspan(from, end - from)));
        }
        begin = end;
    }
    // The map gives the days in ascending order, even where the log's times are not.
    for (auto& [day, figures_of_day] : days)
        figures.days.push_back(figures_of_day);
    return figures;
}

std::vector<window_mean> demand_windows(const log_data& data, double interval)
{
    return valid_windows(
        clock_window_means(data.times, data.values[active_power_total_column], demand_window_seconds, interval));
}

peak_demand peak_demand_of(const log_data& data, double interval, std::size_t how_many)
{
    peak_demand peak;
    const auto windows =
        clock_window_means(data.times, data.values[active_power_total_column], demand_window_seconds, interval);
    // Both counts are taken before the list is cut to how_many.
    peak.windows = windows.size();
    std::vector<window_mean> valid = valid_windows(windows);
    peak.valid_windows = valid.size();
    // Stable, so windows of equal mean keep their time order.
    std::stable_sort(valid.begin(), valid.end(),
                     [](const window_mean& a, const window_mean& b) { return a.mean > b.mean; });
    // The minimum keeps resize from padding a short list with empty windows.
    valid.resize(std::min(valid.size(), how_many));

    // The power factor over the same windows, read as its own column.
    const auto factors =
        clock_window_means(data.times, data.values[power_factor_total_column], demand_window_seconds, interval);
    for (const window_mean& window : valid) {
        demand_window shown;
        shown.start = window.start;
        shown.mean_power = window.mean;
        shown.lines = window.lines;
        // Stays NaN when the window holds no power factor value.
        shown.mean_power_factor = std::numeric_limits<double>::quiet_NaN();
        // Exact comparison works because both calls share the same times and window length.
        const auto factor = std::find_if(factors.begin(), factors.end(),
                                         [&](const window_mean& f) { return f.start == window.start; });
        if (factor != factors.end())
            shown.mean_power_factor = factor->mean;
        peak.highest.push_back(shown);
    }
    return peak;
}
