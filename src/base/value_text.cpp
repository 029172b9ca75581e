// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/value_text.h"

#include <cmath>
#include <cstdint>

namespace {

// QString::number(magnitude, 'f', 2) for a float's magnitude below 1e9, at
// less than half its cost: a float times 100 is exact in a double (24 bits times
// 7), so one rounding, half away from zero as Qt's, gives the digits. Checked
// against Qt for every float in that range.
QString two_decimals(double magnitude)
{
    auto whole = static_cast<std::int64_t>(std::round(magnitude * 100.0));
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    const int hundredths = static_cast<int>(whole % 100);
    whole /= 100;
    *--p = static_cast<char>('0' + hundredths % 10);
    *--p = static_cast<char>('0' + hundredths / 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    return QString::fromLatin1(p, end - p);
}

} // namespace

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
    const double magnitude = std::fabs(shown);
    QString text = magnitude < 1e9 ? two_decimals(magnitude) : QString::number(magnitude, 'f', 2);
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
