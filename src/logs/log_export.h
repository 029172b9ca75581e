// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A time range of a log written back in the log's own format: the header,
// then every line whose time lies in the range, in the order of the file,
// with the date and time separators the file used. A value that was missing
// (or not a number) is written as the log writes a stale one, " , ???".
#include "logs/log_data.h"
#include "logs/log_decimation.h"

#include <QByteArray>

// A column the data does not hold is written as missing: give it all of them.
QByteArray log_range_csv(const log_data& data, const time_range& range);
