// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/numeric_text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<double> numeric_value(const QString& text)
{
    // \z, not $: a $ would also match before a line break at the end.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[ \t]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \t]*\z)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // Qt refuses a number too small for a double (1e-400) and gives 0; the
    // text is still a number, and 0 is what it comes to.
    if (!ok && value == 0.0)
        return 0.0;
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool is_numeric(const QString& text)
{
    return numeric_value(text).has_value();
}

std::optional<int> numeric_whole_part(const QString& text)
{
    const auto value = numeric_value(text);
    if (!value)
        return std::nullopt;
    const double whole = std::floor(*value);
    if (whole < std::numeric_limits<int>::min() || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<int> numeric_nearest_int(const QString& text)
{
    const auto value = numeric_value(text);
    if (!value)
        return std::nullopt;
    const double rounded = round_half_even(*value);
    if (rounded < std::numeric_limits<int>::min() || rounded > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(rounded);
}

double round_half_even(double value)
{
    return std::nearbyint(value); // default rounding mode: to nearest, ties to even
}
