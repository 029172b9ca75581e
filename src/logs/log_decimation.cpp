// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/log_decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns the lines of a time range into polylines and answers searches by time. All of it goes
// segment by segment, because times are sorted just within a segment and segments may overlap
// after the clock went back. decimate_column finds the lines in range by binary search, then
// either passes them on as points or, with a pyramid and enough lines, walks the pixel columns and
// draws a stroke for each that has values. polyline_builder turns NaN values and cuts into
// separate polylines.
constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();

struct index_range {
    std::size_t begin;
    std::size_t end;
};

// The lines of segment k with times in [from, to).
index_range lines_between(const log_data& data, std::size_t k, double from, double to)
{
    const auto first = data.times.begin() + std::ptrdiff_t(data.segment_begin(k));
    const auto last = data.times.begin() + std::ptrdiff_t(data.segment_end(k));
    const auto b = std::lower_bound(first, last, from);
    // Searching from b on makes a range whose end lies before its start come out empty instead of
    // reversed.
    const auto e = std::lower_bound(b, last, to);
    return {std::size_t(b - data.times.begin()), std::size_t(e - data.times.begin())};
}

// Holds the break between polylines as a flag and opens a new one when the next real point comes,
// so several cuts or NaN values in a row leave no empty polylines behind.
class polyline_builder {
public:
    explicit polyline_builder(std::vector<value_polyline>& out) : out_(out) {}

    // A point; joined to the point before unless `joined` is false.
    void add(double x, float v, bool joined)
    {
        if (std::isnan(v)) {
            open_ = false;
            return;
        }
        if (!open_ || !joined) {
            out_.emplace_back();
            open_ = true;
        }
        out_.back().emplace_back(x, double(v));
    }
    // The next point starts a new polyline.
    void cut() { open_ = false; }

private:
    std::vector<value_polyline>& out_;
    bool open_ = false;
};

} // namespace

std::vector<value_polyline> decimate_column(const log_column_view& view, const time_range& range, int pixel_columns)
{
    std::vector<value_polyline> result;
    if (!view.data || pixel_columns <= 0 || !(range.span() > 0) || !view.data->holds(view.column))
        return result;
    const log_data& data = *view.data;
    const std::vector<float>& values = data.values[view.column];
    // 300 pixel columns over 600 s give 0.5 columns per second, so a column covers 2 s.
    const double per_pixel = double(pixel_columns) / range.span();
    const auto x_of = [&](std::size_t i) { return (data.times[i] - range.from) * per_pixel; };

    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const index_range inside = lines_between(data, k, range.from, range.to);
        // One line beyond each end, when there is one in this segment.
        const std::size_t begin = inside.begin > data.segment_begin(k) ? inside.begin - 1 : inside.begin;
        // When the range lies between two lines and holds none, these two neighbours alone remain,
        // and the line between them still crosses the plot.
        const std::size_t end = inside.end < data.segment_end(k) ? inside.end + 1 : inside.end;
        if (begin >= end)
            continue;
        polyline_builder line(result);
        // A stroke takes two points, so strokes pay off from more than two lines per pixel column:
        // with 300 columns, above 600 lines.
        const bool dense = view.pyramid && inside.end - inside.begin > std::size_t(pixel_columns) * 2;
        if (!dense) {
            for (std::size_t i = begin; i < end; ++i)
                line.add(x_of(i), values[i], data.joined_to_previous(i) && i != begin);
            continue;
        }
        // One vertical stroke per pixel column from its least to its greatest
        // value, reaching to where the column before ended so that the curve
        // stays joined; the strokes go up and down in turn, so the polyline
        // runs along the curve instead of jumping back to one side each time.
        float before = std::nanf("");
        double before_x = 0;
        if (begin < inside.begin) {
            // This point has a negative x; before and before_x carry it into the first pixel
            // column.
            before = values[begin];
            before_x = x_of(begin);
            line.add(before_x, before, false);
        }
        bool upwards = true;
        std::size_t i = inside.begin;
        for (int c = 0; c < pixel_columns && i < inside.end; ++c) {
            const double column_end = range.from + double(c + 1) / per_pixel;
            std::size_t j = inside.end;
            // The last column takes all lines left, so rounding in column_end cannot lose one at
            // the right edge.
            if (c + 1 < pixel_columns) {
                const auto stop = data.times.begin() + std::ptrdiff_t(inside.end);
                j = std::size_t(std::lower_bound(data.times.begin() + std::ptrdiff_t(i), stop, column_end) -
                                data.times.begin());
            }
            if (j == i) {
                line.cut(); // no line falls into this pixel column: a gap
                before = std::nanf("");
                continue;
            }
            const value_span s = view.pyramid->span(i, j);
            // Joining depends on the seam alone: no gap before line i, and a value on both sides
            // of it.
            const bool joined = data.joined_to_previous(i) && !std::isnan(before) && !std::isnan(values[i]);
            if (!joined)
                line.cut();
            if (!s.empty()) {
                float low = s.low, high = s.high;
                // The column before has its x at c - 0.5 and passes. A line off the left edge
                // passes within one pixel; at x = -3 it would stretch the first stroke to a value
                // from three pixels earlier, so the curve is led to the first value instead.
                if (joined && before_x >= c - 1) {
                    low = std::min(low, before);
                    high = std::max(high, before);
                } else if (joined) {
                    line.add(c + 0.5, values[i], true); // from a line off the left edge
                }
                const double x = c + 0.5;
                // If the column before ended at 4 and this one spans 6 to 7, the stroke is widened
                // to 4 to 7. Drawn downwards it runs from 7 to 4.
                line.add(x, upwards ? low : high, joined);
                line.add(x, upwards ? high : low, true);
                upwards = !upwards;
            }
            // The last value of the column, not the end of its stroke, is where the curve goes on.
            before = values[j - 1];
            before_x = c + 0.5;
            if (std::isnan(before))
                line.cut();
            i = j;
        }
        // The loop stops once the lines inside are used up, so empty columns after the last one
        // make no cut; gap_before decides whether the curve runs on to the right edge.
        if (end > inside.end) {
            const bool joined = data.joined_to_previous(end - 1) && !std::isnan(before);
            line.add(x_of(end - 1), values[end - 1], joined);
        }
    }
    return result;
}

value_span column_span_in(const log_column_view& view, const time_range& range)
{
    value_span result{nan_value, nan_value};
    if (!view.data || !view.data->holds(view.column))
        return result;
    const log_data& data = *view.data;
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const index_range inside = lines_between(data, k, range.from, range.to);
        value_span s{nan_value, nan_value};
        if (view.pyramid) {
            s = view.pyramid->span(inside.begin, inside.end);
        } else {
            for (std::size_t i = inside.begin; i < inside.end; ++i) {
                const float v = data.values[view.column][i];
                if (std::isnan(v))
                    continue;
                s = s.empty() ? value_span{v, v} : value_span{std::min(s.low, v), std::max(s.high, v)};
            }
        }
        if (s.empty())
            continue;
        // The first span found is taken whole, because std::min and std::max would keep the NaN
        // that result starts with.
        result = result.empty() ? s : value_span{std::min(result.low, s.low), std::max(result.high, s.high)};
    }
    return result;
}

std::optional<std::size_t> nearest_line(const log_data& data, double t)
{
    std::optional<std::size_t> best;
    double best_distance = 0;
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const auto first = data.times.begin() + std::ptrdiff_t(data.segment_begin(k));
        const auto last = data.times.begin() + std::ptrdiff_t(data.segment_end(k));
        const auto at = std::lower_bound(first, last, t);
        // The nearest line of a segment is either the first at or after t or the one before it.
        for (auto candidate : {at - 1, at}) {
            if (candidate < first || candidate >= last)
                continue;
            const double distance = std::abs(*candidate - t);
            // A tie keeps the line found first: for t = 15 between lines at 10 and 20 it is the
            // one at 10.
            if (!best || distance < best_distance) {
                best = std::size_t(candidate - data.times.begin());
                best_distance = distance;
            }
        }
    }
    return best;
}

std::optional<double> line_time_after(const log_data& data, double t)
{
    std::optional<double> best;
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const auto last = data.times.begin() + std::ptrdiff_t(data.segment_end(k));
        // upper_bound passes over lines at t itself, so feeding the result back in moves forward
        // each time. With segments 10, 20, 30 and 15, 25, the time after 20 is 25, from the second
        // one.
        const auto at = std::upper_bound(data.times.begin() + std::ptrdiff_t(data.segment_begin(k)), last, t);
        if (at != last && (!best || *at < *best))
            best = *at;
    }
    return best;
}

std::optional<double> line_time_before(const log_data& data, double t)
{
    std::optional<double> best;
    for (std::size_t k = 0; k < data.segment_starts.size(); ++k) {
        const auto first = data.times.begin() + std::ptrdiff_t(data.segment_begin(k));
        // lower_bound stops at the first line not before t, so the one ahead of it is strictly
        // earlier; in the same two segments, the time before 20 is 15.
        const auto at = std::lower_bound(first, data.times.begin() + std::ptrdiff_t(data.segment_end(k)), t);
        if (at != first && (!best || at[-1] > *best))
            best = at[-1];
    }
    return best;
}
