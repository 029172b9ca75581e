// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/meter_clock_time.h"

// Together with the two digits meter_clock_of() writes, a year comes back unchanged only from 1930
// to 2029.
int meter_full_year(int year)
{
    if (year < 0 || year >= 100)
        return year;
    return year + (year < 30 ? 2000 : 1900);
}

meter_clock meter_clock_of(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    meter_clock clock;
    clock.hour = time.hour();
    clock.min = time.minute();
    clock.sec = time.second();
    clock.day_of_month = date.day();
    clock.month = date.month();
    clock.year = date.year() % 100;
    // Sunday is 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2 and Saturday 6 % 7 + 1 = 7.
    clock.day_of_week = date.dayOfWeek() % 7 + 1; // Qt counts Monday 1 .. Sunday 7
    return clock;
}

std::optional<QDateTime> meter_clock_moment(const meter_clock& clock)
{
    const QDate date(meter_full_year(clock.year), clock.month, clock.day_of_month);
    const QTime time(clock.hour, clock.min, clock.sec);
    // The time is tested on its own because QDateTime takes midnight for an invalid time with a
    // valid date.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime moment(date, time);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}
