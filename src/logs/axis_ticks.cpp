// SPDX-License-Identifier: GPL-3.0-or-later
#include "logs/axis_ticks.h"

#include <QDateTime>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace {

// Chooses round steps for value and time axes and lists the marks that fall inside the range, with
// their texts. Both kinds first pick the least step that keeps within max_ticks, then count whole
// multiples of it, so marks stay put on round values while the range moves. Times are in seconds,
// and these constants are their units.
constexpr double minute = 60;
constexpr double hour = 3600;
constexpr double day = 86400;

// Reading the seconds as UTC keeps the computer's time zone and daylight saving from shifting the
// marks.
QDateTime wall_clock(double t)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t * 1000.0)), QTimeZone::utc());
}

int decimals_for(double step)
{
    // The allowance keeps a power of ten from slipping down an exponent by rounding. A step of
    // 0.05 has exponent -2 and gets 2 decimals; 20 gets none.
    const int exponent = int(std::floor(std::log10(step) + 1e-9));
    return exponent < 0 ? -exponent : 0;
}

} // namespace

double value_step(double span, int max_ticks)
{
    // Written as a negation so that NaN is caught too.
    if (!(span > 0) || max_ticks < 1)
        return 1;
    // A span of 7 with 5 marks: rough is 1.4 and power 1; step 1 gives 7, too many, step 2 gives
    // 3.5 and is taken.
    const double rough = span / max_ticks;
    double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            // The count of marks: multiples of step within the span, at most span/step + 1.
            if (span / step <= max_ticks * (1 + 1e-9))
                return step;
        }
        power *= 10;
    }
}

std::vector<axis_tick> value_ticks(double low, double high, int max_ticks, const QLocale& locale)
{
    std::vector<axis_tick> ticks;
    if (!(high >= low) || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    const double step = value_step(high - low, max_ticks);
    const int decimals = decimals_for(step);
    const double first = std::ceil(low / step - 1e-9);
    // Without the allowance a mark on the edge could be lost: 0.3 / 0.1 comes out just under 3.
    const double last = std::floor(high / step + 1e-9);
    for (double n = first; n <= last; ++n) {
        double at = n * step;
        if (std::abs(at) < step * 1e-9)
            at = 0; // no "-0"
        ticks.push_back({at, locale.toString(at, 'f', decimals)});
    }
    return ticks;
}

double time_step(double span, int max_ticks)
{
    static constexpr std::array<double, 22> steps = {
        1,          2,          5,          10,          15,          30,         minute,     2 * minute,
        5 * minute, 10 * minute, 15 * minute, 30 * minute, hour,       2 * hour,   3 * hour,   6 * hour,
        12 * hour,  day,        2 * day,    5 * day,     7 * day,     14 * day};
    if (max_ticks < 1)
        max_ticks = 1;
    // The steps must stay in ascending order, as the first that fits is returned.
    for (double step : steps)
        if (span / step <= max_ticks)
            return step;
    // 100 days with 5 marks: 14 days would give 7.1, so value_step picks 20 days.
    return value_step(span / day, max_ticks) * day;
}

time_ticks make_time_ticks(double from, double to, int max_ticks, const QLocale& locale)
{
    time_ticks result;
    if (!(to > from))
        return result;
    result.step = time_step(to - from, max_ticks);
    const QString format = result.step < minute ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    QDate last_date;
    // Multiples count from the start of 1970, so marks of a day or more fall on midnight.
    // Multiplying n anew each time keeps rounding errors from adding up.
    for (double n = std::ceil(from / result.step); n * result.step <= to; ++n) {
        const double at = n * result.step;
        const QDateTime when = wall_clock(at);
        time_tick tick;
        tick.at = at;
        const QString date = locale.toString(when.date(), QLocale::ShortFormat);
        if (result.step >= day) {
            tick.time = date;
        } else {
            tick.time = when.time().toString(format);
            // last_date starts out as a null date, so the first mark always gets its date.
            if (when.date() != last_date)
                tick.date = date;
        }
        last_date = when.date();
        result.ticks.push_back(tick);
    }
    return result;
}

QString wall_clock_text(double t, const QLocale& locale)
{
    const QDateTime when = wall_clock(t);
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("HH:mm:ss"));
}
