// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_plot_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

// Draws a prepared plot through a caller's mapping from graph coordinates to the painter's,
// shifting texts that would cross the right edge.
qreal trend_text_left(qreal left, qreal text_width, qreal surface_width)
{
    // The outer max wins for a text wider than the surface: it starts at 0 and loses its end, not
    // its beginning.
    return std::max(0.0, std::min(left, surface_width - text_width));
}

void paint_trend_plot(QPainter& painter, const trend_plot& plot, const std::function<QPointF(QPointF)>& to_pixels,
                      qreal surface_width)
{
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    for (const auto& text : plot.texts) {
        const QPointF at = to_pixels(text.at);
        const qreal left = trend_text_left(at.x(), metrics.horizontalAdvance(text.text), surface_width);
        // drawText takes the baseline, so the ascent is added to bring the text's top to the
        // mapped point.
        painter.drawText(QPointF(left, at.y() + metrics.ascent()), text.text);
    }

    // Width 0: one device pixel whatever the scaling, as the curves are dense.
    QPen pen(Qt::black, 0);
    for (const auto& line : plot.lines) {
        pen.setColor(line.colour);
        pen.setStyle(line.style);
        painter.setPen(pen);
        painter.drawLine(to_pixels(line.from), to_pixels(line.to));
    }
}
