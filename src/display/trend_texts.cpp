// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/trend_texts.h"

#include <cmath>

// Turns trend figures into locale-aware text: rounded numbers, a clock time and the pointer's
// read-out. The read-out converts the graph's y through the scales to volts and amperes, then
// sends each number through the fixed-decimals formatter, so they share its separator and sign
// rules. Nothing is kept between calls.
QString fixed_decimals_text(double value, int decimals, const QLocale& locale)
{
    QString text = QString::number(std::fabs(value), 'f', decimals);
    // Tested on the rounded text, while its point is still '.': -0.004 at two decimals gives
    // "0.00" and loses its sign, -0.006 gives "0.01" and keeps it.
    const bool zero = text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size();
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return value < 0 && !zero ? QLatin1Char('-') + text : text;
}

QString time_of_day_text(QTime time, const QLocale& locale)
{
    // Drop the unquoted zone letters and the blanks that lead to them.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) {
            while (kept.endsWith(QLatin1Char(' ')))
                kept.chop(1);
            continue;
        }
        kept += c;
    }
    return locale.toString(time, kept.trimmed());
}

QString trend_read_out_text(const trend_scales& scales, double x, double y, const QLocale& locale)
{
    // Whole samples count: x = 80.7 at one second per sample reads 80.
    const double seconds = std::floor(x) * static_cast<double>(scales.seconds_per_sample);
    return QStringLiteral("T: -") + fixed_decimals_text(seconds, 0, locale) + QStringLiteral("(Sec) ; ")
        + fixed_decimals_text(y_to_voltage(scales, y), 2, locale) + QStringLiteral("(V) ; ")
        + fixed_decimals_text(y_to_current(scales, y), 2, locale) + QStringLiteral("(Amp)");
}
