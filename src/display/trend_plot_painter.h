#pragma once

#include "display/trend_plot.h"

#include <functional>

class QPainter;

// Paints a plot with the painter's font; `to_pixels` maps graph coordinates
// to the painter's. Texts first, so that curves running into the margins lie
// on top of them.
void paint_trend_plot(QPainter& painter, const trend_plot& plot, const std::function<QPointF(QPointF)>& to_pixels);
