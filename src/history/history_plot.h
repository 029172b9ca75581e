// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the History window draws for a view, in pixels, kept as data so that
// what is drawn is checked without looking at pixels: the plot area, the grid
// and its marks, one value axis per unit shown, and the curves.
#include "logs/log_decimation.h"

#include <QColor>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// One column of one log as shown, and its name in the legend.
struct history_series {
    log_column_view column;
    QString unit;
    QColor colour;
    QString label;
};

// A value range chosen by the user (a zoom box) for one unit's axis.
struct value_range {
    double low = 0;
    double high = 0;
    bool operator==(const value_range&) const = default;
};

struct history_view {
    time_range time;
    // Units not listed fit their axis to what the range shows.
    std::map<QString, value_range> values;
};

struct plot_polyline {
    std::vector<QPointF> points;
    QColor colour;
    bool operator==(const plot_polyline&) const = default;
};

struct plot_line {
    QPointF from;
    QPointF to;
    QColor colour;
    bool operator==(const plot_line&) const = default;
};

// A text placed by its anchor: the top-centre of a time mark's text, the
// right-middle of a value mark's text.
struct plot_text {
    enum class anchor { top_centre, right_middle, bottom_centre, left_middle };
    QPointF at;
    QString text;
    QColor colour;
    anchor placed = anchor::top_centre;
    bool operator==(const plot_text&) const = default;
};

// A value axis: its unit, the range it shows, and where its line is.
struct plot_axis {
    QString unit;
    value_range range;
    double x = 0;
    bool operator==(const plot_axis&) const = default;
};

// A series in the legend: a stroke of its colour and its name beside it.
struct plot_legend_entry {
    plot_line sample;
    plot_text name;
    bool operator==(const plot_legend_entry&) const = default;
};

struct history_plot {
    QRectF area;
    std::vector<plot_line> grid;
    std::vector<plot_polyline> curves;
    std::vector<plot_text> texts;
    std::vector<plot_axis> axes;
    // Above the plot area, in rows as wide as the surface; series beyond
    // the last row are counted in its last entry ("+3").
    std::vector<plot_legend_entry> legend;

    // The time and the value on an axis at a point of the surface.
    double time_at(double x, const time_range& range) const;
    double value_at(double y, const plot_axis& axis) const;
};

// Room each value axis takes at the left of the plot area, in pixels.
inline constexpr double history_axis_width = 64;
// The legend's rows at most.
inline constexpr int history_legend_rows = 3;

// How wide a text is drawn, in pixels (the surface's font).
using plot_text_width = std::function<double(const QString&)>;

// Axes in the order the series first show their units; each axis fits the
// values in range, with a little room above and below, unless the view sets it.
// Without text_width a text is taken as 7 pixels a character.
history_plot build_history_plot(const std::vector<history_series>& series, const history_view& view, QSizeF size,
                                const QLocale& locale, const plot_text_width& text_width = {});
