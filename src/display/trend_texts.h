// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/trend_scales.h"

#include <QLocale>
#include <QString>
#include <QTime>

// A number rounded to a fixed count of decimals (patterns "0" and "0.00"),
// halves away from zero, with the locale's decimal separator and no sign on
// a zero.
QString fixed_decimals_text(double value, int decimals, const QLocale& locale);

// The time of day in the locale's time format with seconds, without the
// time-zone name (too wide for the graph's margin).
QString time_of_day_text(QTime time, const QLocale& locale);

// The graph's tool tip for the pointer at (x, y) in graph coordinates:
// "T: -80(Sec) ; 130.00(V) ; 100.00(Amp)".
QString trend_read_out_text(const trend_scales& scales, double x, double y, const QLocale& locale);
