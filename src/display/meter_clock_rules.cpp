// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/meter_clock_rules.h"

#include "base/numeric_text.h"
#include "comm/meter_clock_time.h"

#include <QDate>

#include <limits>

namespace {

// Turns the six texts of the clock boxes into a checked meter_clock, or into nothing if any of
// them fails. Each text is first read as a number, rounded and held to 16 bits, then the six
// together are tested as a date and a time. The range is tested after rounding, so the cast cannot
// overflow.
std::optional<qint16> box_value(const QString& text)
{
    const auto value = numeric_value(text);
    if (!value)
        return std::nullopt;
    const double rounded = round_half_even(*value);
    if (rounded < std::numeric_limits<qint16>::min() || rounded > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

} // namespace

std::optional<meter_clock> parse_meter_clock_boxes(const std::array<QString, 6>& boxes)
{
    std::array<qint16, 6> v{};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto value = box_value(boxes[i]);
        if (!value)
            return std::nullopt;
        v[i] = *value;
    }
    meter_clock entry;
    entry.day_of_month = v[0];
    entry.month = v[1];
    entry.year = v[2];
    entry.hour = v[3];
    entry.min = v[4];
    entry.sec = v[5];

    // The full year serves only the date check and the weekday; entry.year keeps the typed value.
    const int full_year = meter_full_year(entry.year);
    const QDate date(full_year, entry.month, entry.day_of_month);
    if (!date.isValid() || full_year < 100)
        return std::nullopt;
    if (entry.min < 0 || entry.min > 59 || entry.sec < 0 || entry.sec > 59 || entry.hour < 0 || entry.hour > 23)
        return std::nullopt;
    // Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1
    // = 7.
    entry.day_of_week = date.dayOfWeek() % 7 + 1;
    return entry;
}
