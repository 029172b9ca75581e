// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/range_statistics.h"

#include "logs/log_quantities.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// [begin, end) of the lines of each segment in the range, in file order.
std::vector<std::pair<std::size_t, std::size_t>> lines_in(const log_data& data, const time_range& range)
{
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const auto first = data.times.begin() + std::ptrdiff_t(data.segment_begin(k));
        const auto last = data.times.begin() + std::ptrdiff_t(data.segment_end(k));
        // Binary search works because times do not go back within a segment. Lower bound at one
        // end and upper bound at the other keep lines exactly on either limit: times 0, 10, 20, 30
        // with the range 10 to 20 give [1, 3).
        const auto from = std::lower_bound(first, last, range.from);
        // Searching on from the first hit keeps the stretch from running backwards when the range
        // ends before it starts.
        const auto to = std::upper_bound(from, last, range.to);
        if (from != to)
            stretches.emplace_back(std::size_t(from - data.times.begin()), std::size_t(to - data.times.begin()));
    }
    return stretches;
}

} // namespace

// One pass over the stretches from lines_in gives least, greatest and mean; the energy is worked
// out from the same stretches afterwards. A column the log does not hold gives the default result.
column_statistics range_statistics(const log_data& data, std::size_t column, const time_range& range)
{
    column_statistics result;
    if (!data.holds(column))
        return result;
    const std::vector<float>& values = data.values[column];
    const auto stretches = lines_in(data, range);
    double sum = 0;
    for (const auto& [begin, end] : stretches) {
        for (std::size_t i = begin; i < end; ++i) {
            const float v = values[i];
            if (std::isnan(v))
                continue;
            // The first value present sets both extremes, whatever their defaults. Strict
            // comparison then keeps the time of the earliest line among equals.
            if (result.values == 0 || v < result.least) {
                result.least = v;
                result.least_time = data.times[i];
            }
            if (result.values == 0 || v > result.greatest) {
                result.greatest = v;
                result.greatest_time = data.times[i];
            }
            sum += double(v);
            ++result.values;
        }
    }
    // With nothing but missing values the mean stays 0, so callers tell the cases apart by the
    // number of values.
    if (result.values > 0)
        result.mean = sum / double(result.values);
    if (!log_quantity_is_counter(column))
        return result;
    // A single stretch is passed as a view without copying. A range without lines takes the other
    // branch and hands over two empty vectors.
    if (stretches.size() == 1) {
        const auto [begin, end] = stretches.front();
        result.energy = energy_used(std::span(data.times).subspan(begin, end - begin),
                                    std::span(values).subspan(begin, end - begin));
    } else {
        // The clock went back inside the range: the lines in the file's order.
        std::vector<double> times;
        std::vector<float> readings;
        for (const auto& [begin, end] : stretches) {
            times.insert(times.end(), data.times.begin() + std::ptrdiff_t(begin), data.times.begin() + std::ptrdiff_t(end));
            readings.insert(readings.end(), values.begin() + std::ptrdiff_t(begin), values.begin() + std::ptrdiff_t(end));
        }
        result.energy = energy_used(times, readings);
    }
    return result;
}
