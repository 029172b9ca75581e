// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A meter's clock fields and the PC's dates and times: the meters keep local
// time with a two-digit year and count the days of the week from Sunday.
#include "comm/meter_replies.h"

#include <QDateTime>

#include <optional>

// A year as the meters and the clock screen give it: 0 to 29 are 2000 to
// 2029, 30 to 99 are 1930 to 1999; any other number is taken as it is.
int meter_full_year(int year);

// The fields of a local date and time as a meter takes them: the year in two
// digits, the day of week 1 (Sunday) to 7 (Saturday); milliseconds dropped.
meter_clock meter_clock_of(const QDateTime& local);

// The local date and time a meter's clock shows; nothing when its fields are
// no date and time (a clock that lost its power may say month 0). The day of
// week is not looked at.
std::optional<QDateTime> meter_clock_moment(const meter_clock& clock);
