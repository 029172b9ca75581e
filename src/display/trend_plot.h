// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/trend_ring.h"
#include "display/trend_scales.h"

#include <QColor>
#include <QLocale>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

// What one drawing tick puts on the graph, in graph coordinates (x −10..110,
// y −10..110, plot area 0..100). Kept as data so that what is drawn can be
// checked without looking at pixels.
struct trend_line {
    QPointF from;
    QPointF to;
    QColor colour;
    Qt::PenStyle style = Qt::SolidLine;
    bool operator==(const trend_line&) const = default;
};

// A text whose top-left corner is at `at`.
struct trend_text {
    QPointF at;
    QString text;
    bool operator==(const trend_text&) const = default;
};

struct trend_plot {
    std::vector<trend_line> lines;
    std::vector<trend_text> texts;
    bool operator==(const trend_plot&) const = default;
};

// The states of the trend's check boxes.
struct trend_plot_options {
    bool show_voltage = true;
    bool show_current = false;
    // Voltage L1..L3, then current L1..L3.
    std::array<bool, 6> show_phase{true, true, true, true, true, true};
};

// The axes, the scale and time texts and the six curves of the ring. A curve
// segment is left out when either end holds the no-data marker.
trend_plot build_trend_plot(const trend_ring& ring, const trend_scales& scales, const trend_plot_options& options,
                            const QString& time_text, const QLocale& locale);
