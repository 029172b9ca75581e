// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/history_plot.h"

class QPainter;

// Paints a plot with the painter's font: grid, then curves, then texts.
// A polyline of one point is drawn as a dot, so a lone line between gaps shows.
void paint_history_plot(QPainter& painter, const history_plot& plot);
