// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/value_text.h"

#include <cmath>

QString format_table_value(float value, const QLocale& locale)
{
    return format_table_value(value, locale.decimalPoint());
}

QString format_table_value(float value, const QString& decimal_point)
{
    // Not-a-number and infinities are no reading.
    if (!std::isfinite(value))
        return QString::fromLatin1(no_value_text);
    const double shown = static_cast<double>(value);
    QString text = QString::number(std::fabs(shown), 'f', 2);
    if (text.size() + (shown < 0 ? 1 : 0) > table_value_max_chars) {
        // Too wide for the cell, which would clip it into a plausible number.
        text = QString::number(shown, 'E', 2);
        text.replace(QLatin1Char('.'), decimal_point);
        return text;
    }
    if (text.indexOf(QLatin1Char('.')) < 2)
        text.prepend(QLatin1Char('0'));
    // Rounding can make -0.001 into "00.00": no sign on a zero.
    const bool negative = shown < 0 && text != QLatin1String("00.00");
    text.replace(QLatin1Char('.'), decimal_point);
    return negative ? QLatin1Char('-') + text : text;
}
