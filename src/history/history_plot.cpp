// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_plot.h"

#include "logs/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double right_margin = 16;
constexpr double top_margin = 22;
constexpr double bottom_margin = 40;
constexpr double pixels_per_time_mark = 110;
constexpr double pixels_per_value_mark = 40;
constexpr double tick_length = 4;
const QColor grid_colour(0xE0, 0xE0, 0xE0);
const QColor axis_colour(Qt::black);

// The range an axis shows when the view leaves it to the data.
value_range fitted(const value_span& span)
{
    if (span.empty())
        return {0, 1};
    double low = span.low;
    double high = span.high;
    if (high - low < 1e-6 * std::max(1.0, std::abs(high))) {
        // A flat line sits in the middle of a range one unit wide (or its own size).
        const double half = std::max(0.5, std::abs(high) * 0.05);
        return {low - half, high + half};
    }
    const double room = (high - low) * 0.05;
    return {low - room, high + room};
}

} // namespace

double history_plot::time_at(double x, const time_range& range) const
{
    return range.from + (x - area.left()) / area.width() * range.span();
}

double history_plot::value_at(double y, const plot_axis& axis) const
{
    return axis.range.low + (area.bottom() - y) / area.height() * (axis.range.high - axis.range.low);
}

history_plot build_history_plot(const std::vector<history_series>& series, const history_view& view, QSizeF size,
                                const QLocale& locale)
{
    history_plot plot;
    std::vector<QString> units;
    for (const auto& s : series)
        if (std::find(units.begin(), units.end(), s.unit) == units.end())
            units.push_back(s.unit);
    const double left = std::max<double>(1, double(units.size())) * history_axis_width;
    plot.area = QRectF(QPointF(left, top_margin), QPointF(size.width() - right_margin, size.height() - bottom_margin));
    if (plot.area.width() < 10 || plot.area.height() < 10 || !(view.time.span() > 0))
        return plot;
    const QRectF& a = plot.area;

    // Time marks with their grid lines.
    const auto times = make_time_ticks(view.time.from, view.time.to, std::max(1, int(a.width() / pixels_per_time_mark)), locale);
    for (const auto& tick : times.ticks) {
        const double x = a.left() + (tick.at - view.time.from) / view.time.span() * a.width();
        plot.grid.push_back({{x, a.top()}, {x, a.bottom()}, grid_colour});
        plot.grid.push_back({{x, a.bottom()}, {x, a.bottom() + tick_length}, axis_colour});
        plot.texts.push_back({{x, a.bottom() + tick_length + 1}, tick.time, axis_colour, plot_text::anchor::top_centre});
        if (!tick.date.isEmpty())
            plot.texts.push_back({{x, a.bottom() + tick_length + 17}, tick.date, axis_colour, plot_text::anchor::top_centre});
    }

    // One axis per unit, the first next to the plot area.
    for (std::size_t u = 0; u < units.size(); ++u) {
        plot_axis axis;
        axis.unit = units[u];
        axis.x = a.left() - double(u) * history_axis_width;
        if (const auto set = view.values.find(axis.unit); set != view.values.end()) {
            axis.range = set->second;
        } else {
            value_span span{std::nanf(""), std::nanf("")};
            for (const auto& s : series) {
                if (s.unit != axis.unit)
                    continue;
                const value_span own = column_span_in(s.column, view.time);
                if (own.empty())
                    continue;
                span = span.empty() ? own : value_span{std::min(span.low, own.low), std::max(span.high, own.high)};
            }
            axis.range = fitted(span);
        }
        const QColor colour = [&] {
            for (const auto& s : series)
                if (s.unit == axis.unit)
                    return units.size() > 1 ? s.colour : axis_colour;
            return axis_colour;
        }();
        plot.grid.push_back({{axis.x, a.top()}, {axis.x, a.bottom()}, colour});
        const double span = axis.range.high - axis.range.low;
        for (const auto& tick : value_ticks(axis.range.low, axis.range.high, std::max(1, int(a.height() / pixels_per_value_mark)), locale)) {
            const double y = a.bottom() - (tick.at - axis.range.low) / span * a.height();
            if (u == 0)
                plot.grid.push_back({{a.left(), y}, {a.right(), y}, grid_colour});
            plot.grid.push_back({{axis.x - tick_length, y}, {axis.x, y}, colour});
            plot.texts.push_back({{axis.x - tick_length - 2, y}, tick.text, colour, plot_text::anchor::right_middle});
        }
        plot.texts.push_back({{axis.x - history_axis_width / 2, a.top() - 4}, axis.unit, colour, plot_text::anchor::bottom_centre});
        plot.axes.push_back(axis);
    }
    plot.grid.push_back({{a.left(), a.bottom()}, {a.right(), a.bottom()}, axis_colour});

    // The curves, mapped from (pixel column, value) to the surface.
    const int columns = std::max(1, int(a.width()));
    for (const auto& s : series) {
        const auto axis = std::find_if(plot.axes.begin(), plot.axes.end(), [&](const plot_axis& x) { return x.unit == s.unit; });
        const double low = axis->range.low;
        const double span = axis->range.high - low;
        for (auto& line : decimate_column(s.column, view.time, columns)) {
            plot_polyline curve;
            curve.colour = s.colour;
            curve.points.reserve(line.size());
            for (const QPointF& p : line)
                curve.points.emplace_back(a.left() + p.x() * a.width() / columns, a.bottom() - (p.y() - low) / span * a.height());
            plot.curves.push_back(std::move(curve));
        }
    }
    return plot;
}
