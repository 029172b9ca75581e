// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the axes of a plot get their marks and what the marks say: values
// in steps of 1, 2 or 5 times a power of ten, times in steps of seconds,
// minutes, hours or days as the range grows.
#include <QLocale>
#include <QString>

#include <vector>

struct axis_tick {
    double at = 0;
    QString text;
    bool operator==(const axis_tick&) const = default;
};

// The least step of 1, 2 or 5 x 10^n that puts at most max_ticks marks on a
// span (1 for a span of 0 or less).
double value_step(double span, int max_ticks);

// Marks at the multiples of the step within [low, high], with as many
// decimals as the step needs, in the locale's digits and separator.
std::vector<axis_tick> value_ticks(double low, double high, int max_ticks, const QLocale& locale);

// A time axis' marks: the step in seconds and the marks; a mark where the day
// changes (and the first one) carries the date as well, as a second line.
struct time_tick {
    double at = 0;
    QString time;
    QString date;
    bool operator==(const time_tick&) const = default;
};
struct time_ticks {
    double step = 0;
    std::vector<time_tick> ticks;
};

// The least of the steps 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min;
// 1, 2, 3, 6, 12 h; 1, 2, 5, 7, 14 days; then 1, 2, 5 x 10^n days, that puts
// at most max_ticks marks on the span.
double time_step(double span, int max_ticks);

// Times are wall-clock seconds since 1970 (read as UTC). Steps under a minute
// show "hh:mm:ss", under a day "hh:mm", from a day on only the date; dates
// in the locale's short format.
time_ticks make_time_ticks(double from, double to, int max_ticks, const QLocale& locale);

// A wall-clock time as the read-out shows it: the date in the locale's short
// format and the time as hh:mm:ss.
QString wall_clock_text(double t, const QLocale& locale);
