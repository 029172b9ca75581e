// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/history_plot_painter.h"

#include <QFontMetricsF>
#include <QPainter>

#include <vector>

void paint_history_plot(QPainter& painter, const history_plot& plot)
{
    QPen pen(Qt::black, 0);
    for (const auto& line : plot.grid) {
        pen.setColor(line.colour);
        painter.setPen(pen);
        painter.drawLine(line.from, line.to);
    }
    painter.save();
    painter.setClipRect(plot.area.adjusted(-1, -1, 1, 1));
    // Curves of one pixel, not smoothed: a dense curve is one stroke per
    // pixel column, where smoothing costs three times as much and shows nothing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Still width 0: the one-pixel stroker is what keeps a curve of a few
    // thousand points inside a redraw's time; a wider pen is stroked as an
    // outline, which costs seconds for a dense curve.
    for (const auto& curve : plot.curves) {
        pen.setColor(curve.colour);
        painter.setPen(pen);
        if (curve.points.size() == 1)
            painter.drawPoint(curve.points.front());
        else
            painter.drawPolyline(curve.points.data(), int(curve.points.size()));
    }
    painter.restore();

    for (const auto& entry : plot.legend) {
        if (entry.sample.from == entry.sample.to)
            continue;
        pen.setColor(entry.sample.colour);
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawLine(entry.sample.from, entry.sample.to);
    }

    const QFontMetricsF metrics(painter.font());
    std::vector<const plot_text*> texts;
    for (const auto& text : plot.texts)
        texts.push_back(&text);
    for (const auto& entry : plot.legend)
        texts.push_back(&entry.name);
    for (const plot_text* shown : texts) {
        const plot_text& text = *shown;
        painter.setPen(text.colour);
        const qreal width = metrics.horizontalAdvance(text.text);
        QPointF at = text.at;
        switch (text.placed) {
        case plot_text::anchor::top_centre:
            at += QPointF(-width / 2, metrics.ascent());
            break;
        case plot_text::anchor::right_middle:
            at += QPointF(-width, (metrics.ascent() - metrics.descent()) / 2);
            break;
        case plot_text::anchor::bottom_centre:
            at += QPointF(-width / 2, -metrics.descent());
            break;
        case plot_text::anchor::left_middle:
            at += QPointF(0, (metrics.ascent() - metrics.descent()) / 2);
            break;
        }
        painter.drawText(at, text.text);
    }
}
