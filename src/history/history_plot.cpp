// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_plot.h"

#include "logs/axis_ticks.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the series and a view into lines, texts and curves in surface coordinates, ready to be
// painted without another look at the logs. The legend comes first, because its rows set the top
// of the plot area, while the number of different units sets its left edge. Time marks, value axes
// and curves are then placed in that area, the axes before the curves, which need their ranges.
// time_at and value_at run the same mapping backwards, from a point on the surface to a time or a
// value.
constexpr double right_margin = 16;
constexpr double top_margin = 22;
constexpr double legend_row = 16;
constexpr double legend_sample = 18;
constexpr double legend_gap = 14;
constexpr double bottom_margin = 40;
constexpr double pixels_per_time_mark = 110;
constexpr double pixels_per_value_mark = 40;
constexpr double tick_length = 4;
const QColor grid_colour(0xE0, 0xE0, 0xE0);
const QColor axis_colour(Qt::black);

// The range an axis shows when the view leaves it to the data.
value_range fitted(const value_span& span)
{
    // No values in view still need a range of some height, since positions are divided by it.
    if (span.empty())
        return {0, 1};
    double low = span.low;
    double high = span.high;
    // Flat is judged relative to the size of the values, and the range returned has a height above
    // zero. A steady 230 gives half = 11.5 and an axis from 218.5 to 241.5; a steady 2 gives 1.5
    // to 2.5.
    if (high - low < 1e-6 * std::max(1.0, std::abs(high))) {
        // A flat line sits in the middle of a range one unit wide (or its own size).
        const double half = std::max(0.5, std::abs(high) * 0.05);
        return {low - half, high + half};
    }
    // Five per cent of room at each end: 0 to 100 becomes -5 to 105.
    const double room = (high - low) * 0.05;
    return {low - room, high + room};
}

// The legend laid out in rows from the top-left corner; returns the rows used.
int lay_out_legend(history_plot& plot, const std::vector<history_series>& series, double width,
                   const plot_text_width& text_width)
{
    const auto entry_width = [&](const QString& text) {
        // Without a measuring function a character counts as 7 wide, so ten characters take 18 + 4
        // + 70 + 14 = 106.
        return legend_sample + 4 + (text_width ? text_width(text) : 7.0 * double(text.size())) + legend_gap;
    };
    constexpr double left = 4;
    const auto row_y = [](int row) { return (row + 0.5) * legend_row + 2; };
    // Where each entry would go, with as many rows as it takes.
    struct place {
        double x;
        int row;
    };
    std::vector<place> places;
    double x = left;
    int row = 0;
    for (const auto& s : series) {
        const double needed = entry_width(s.label);
        // The first entry of a row is placed even if it is too wide, which avoids leaving an empty
        // row before it.
        if (x > left && x + needed > width) {
            ++row;
            x = left;
        }
        places.push_back({x, row});
        x += needed;
    }
    const auto end_of = [&](std::size_t k) { return places[k].x + entry_width(series[k].label); };
    const auto more_text = [&](std::size_t shown) { return QStringLiteral("+%1").arg(series.size() - shown); };
    std::size_t shown = 0;
    // Rows only grow along the list, so the entries that fit the permitted rows are the ones at
    // its front.
    while (shown < places.size() && places[shown].row < history_legend_rows)
        ++shown;
    // The count of the rest is measured anew at each step, as it grows with every entry given up.
    // The last row can lose all its entries; the count then stands at its left end.
    if (shown < places.size()) {
        // The last row gives up entries until the count of the rest fits.
        while (shown > 0 && places[shown - 1].row == history_legend_rows - 1 &&
               end_of(shown - 1) + entry_width(more_text(shown)) > width)
            --shown;
    }
    for (std::size_t k = 0; k < shown; ++k) {
        const double y = row_y(places[k].row);
        plot.legend.push_back({{{places[k].x, y}, {places[k].x + legend_sample, y}, series[k].colour},
                               {{places[k].x + legend_sample + 4, y}, series[k].label, series[k].colour,
                                plot_text::anchor::left_middle}});
    }
    if (shown == places.size())
        return places.empty() ? 0 : places.back().row + 1;
    const bool after_last = shown > 0 && places[shown - 1].row == history_legend_rows - 1;
    const QPointF at(after_last ? end_of(shown - 1) : left, row_y(history_legend_rows - 1));
    // The count stands for no single series, so its sample line has no length.
    plot.legend.push_back({{at, at, Qt::black}, {at, more_text(shown), Qt::black, plot_text::anchor::left_middle}});
    return history_legend_rows;
}

} // namespace

// Does not clamp: an x outside the area gives a time outside the range. The area must have a
// width, as it is divided by.
double history_plot::time_at(double x, const time_range& range) const
{
    return range.from + (x - area.left()) / area.width() * range.span();
}

// Measured up from the bottom edge: with the bottom at 300, a height of 200 and an axis from 0 to
// 100, y = 250 gives 25.
double history_plot::value_at(double y, const plot_axis& axis) const
{
    return axis.range.low + (area.bottom() - y) / area.height() * (axis.range.high - axis.range.low);
}

history_plot build_history_plot(const std::vector<history_series>& series, const history_view& view, QSizeF size,
                                const QLocale& locale, const plot_text_width& text_width)
{
    history_plot plot;
    const int legend_rows = lay_out_legend(plot, series, size.width() - right_margin, text_width);
    std::vector<QString> units;
    for (const auto& s : series)
        if (std::find(units.begin(), units.end(), s.unit) == units.end())
            units.push_back(s.unit);
    // Each unit gets an axis width of its own; one is reserved even when there are no series.
    const double left = std::max<double>(1, double(units.size())) * history_axis_width;
    plot.area = QRectF(QPointF(left, top_margin + legend_rows * legend_row),
                       QPointF(size.width() - right_margin, size.height() - bottom_margin));
    // The divisions below rely on this. The plot returned has its legend and area, but no axes or
    // curves.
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
        // A range set by the view is taken as it is, without the room that fitted adds.
        if (const auto set = view.values.find(axis.unit); set != view.values.end()) {
            axis.range = set->second;
        } else {
            value_span span{std::nanf(""), std::nanf("")};
            for (const auto& s : series) {
                if (s.unit != axis.unit)
                    continue;
                // Looks only at the time in view, so a fitted axis changes as the view is panned
                // or zoomed.
                const value_span own = column_span_in(s.column, view.time);
                if (own.empty())
                    continue;
                // The first span found replaces the NaN start outright, because std::min and
                // std::max would keep the NaN.
                span = span.empty() ? own : value_span{std::min(span.low, own.low), std::max(span.high, own.high)};
            }
            axis.range = fitted(span);
        }
        // With several units an axis takes the colour of the first series that uses it, to show
        // which curves belong to it; a single axis stays black.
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
            // Only the first axis draws lines across the plot, as the marks of the others fall at
            // other heights.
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
        // Found for each series, since the axes were made from the units of this same list.
        const auto axis = std::find_if(plot.axes.begin(), plot.axes.end(), [&](const plot_axis& x) { return x.unit == s.unit; });
        const double low = axis->range.low;
        const double span = axis->range.high - low;
        // A column can come back as several lines. Each becomes a curve of its own, so nothing is
        // drawn between them.
        for (auto& line : decimate_column(s.column, view.time, columns)) {
            plot_polyline curve;
            curve.colour = s.colour;
            curve.points.reserve(line.size());
            // The number of columns is the width cut to a whole number, and this stretches them
            // back: 500 columns over a width of 500.6 still reach the right edge.
            for (const QPointF& p : line)
                curve.points.emplace_back(a.left() + p.x() * a.width() / columns, a.bottom() - (p.y() - low) / span * a.height());
            plot.curves.push_back(std::move(curve));
        }
    }
    return plot;
}
