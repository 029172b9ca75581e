#include "base/numeric_text.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<double> numeric_value(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[ \t]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)[ \t]*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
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
