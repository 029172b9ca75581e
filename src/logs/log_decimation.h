// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a plot of one column draws for a time range and a width in pixel
// columns: polylines of (x in pixel columns, value). Where more lines fall
// into the range than there are pixel columns, each pixel column gives its
// first, least, greatest and last value, so the work follows the width and
// not the length of the log. A line is never drawn across a gap: missing
// lines, a "???" value, or the start of a segment (the clock went back).
#include "logs/log_data.h"
#include "logs/min_max_pyramid.h"

#include <QPointF>

#include <optional>
#include <vector>

struct time_range {
    double from = 0;
    double to = 0;
    double span() const { return to - from; }
    bool operator==(const time_range&) const = default;
};

using value_polyline = std::vector<QPointF>;

// A column of one log with its pyramid, ready to be drawn.
struct log_column_view {
    const log_data* data = nullptr;
    std::size_t column = 0;
    const min_max_pyramid* pyramid = nullptr;
};

// x runs from 0 (range.from) to pixel_columns (range.to); a point outside
// the range is kept at each end so that a line runs into the edge. Without
// a pyramid every line in range is drawn as a point.
std::vector<value_polyline> decimate_column(const log_column_view& view, const time_range& range, int pixel_columns);

// The least and greatest value the column shows in the range (empty when none).
value_span column_span_in(const log_column_view& view, const time_range& range);

// The line nearest to time t in any segment, or nothing for an empty log.
std::optional<std::size_t> nearest_line(const log_data& data, double t);

// The earliest time of a line after t, and the latest before it, in any
// segment; nothing when there is none.
std::optional<double> line_time_after(const log_data& data, double t);
std::optional<double> line_time_before(const log_data& data, double t);
