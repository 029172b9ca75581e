// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_replies.h"

#include <QString>

#include <array>
#include <optional>

// A date and time typed into the meter clock boxes, checked the way the
// meters need it: a real calendar date (two-digit years are 1930 to 2029),
// hours 0 to 23, minutes and seconds 0 to 59, each a 16-bit number. The
// values stay as typed; the date only gives the day of week (1 Sunday .. 7
// Saturday). Boxes in their screen order: day, month, year, hour, minute, second.
std::optional<meter_clock> parse_meter_clock_boxes(const std::array<QString, 6>& boxes);

inline const QString clock_parse_message = QStringLiteral("Can't parse date and time.  re-enter it!");
