#include "display/trend_plot_painter.h"

#include <QFontMetricsF>
#include <QPainter>

void paint_trend_plot(QPainter& painter, const trend_plot& plot, const std::function<QPointF(QPointF)>& to_pixels)
{
    painter.setPen(Qt::black);
    const qreal ascent = QFontMetricsF(painter.font()).ascent();
    for (const auto& text : plot.texts)
        painter.drawText(to_pixels(text.at) + QPointF(0, ascent), text.text);

    // Width 0: one device pixel whatever the scaling, as the curves are dense.
    QPen pen(Qt::black, 0);
    for (const auto& line : plot.lines) {
        pen.setColor(line.colour);
        pen.setStyle(line.style);
        painter.setPen(pen);
        painter.drawLine(to_pixels(line.from), to_pixels(line.to));
    }
}
