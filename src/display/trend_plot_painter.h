// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/trend_plot.h"

#include <functional>

class QPainter;

// Paints a plot with the painter's font; `to_pixels` maps graph coordinates
// to the painter's. Texts first, so that curves running into the margins lie
// on top of them. A text that would run past the right edge of a surface
// surface_width wide is drawn inside it.
void paint_trend_plot(QPainter& painter, const trend_plot& plot, const std::function<QPointF(QPointF)>& to_pixels,
                      qreal surface_width);

// The left edge of a text that starts at left: moved left just so far that it
// ends inside the surface (the last time label, "-200(Sec)", at the right edge).
qreal trend_text_left(qreal left, qreal text_width, qreal surface_width);
