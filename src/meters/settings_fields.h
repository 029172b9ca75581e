// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Comma-separated fields of one settings line: white space before a field is
// skipped; a field that starts with a double quote runs to the next double
// quote and may hold commas; any other field runs to the next comma and loses
// its blanks at both ends.
QStringList split_settings_fields(const QString& line);

// A value as written: plain when it reads back the same, otherwise in double
// quotes (a comma, a leading double quote, blanks at either end); on one line.
QString quote_settings_value(const QString& value);

// The value with each CR and LF made a blank: a value lives on one line of
// the settings file, and a line break would split its record in two.
QString on_one_line(const QString& value);

// A number with a blank in place of the sign when it is 0 or more.
QString sign_blank_number(qint64 value);
