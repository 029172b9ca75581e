// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a value shows in a cell, wherever a cell shows one.
#include <QLocale>
#include <QString>

// The text of a value that has not arrived, or is no longer fresh.
inline constexpr char no_value_text[] = "???";

// The widest value text a cell shows whole.
inline constexpr int table_value_max_chars = 12;

// "###00.00": two digits at least before the point, two after, the locale's
// decimal separator, no grouping. A value whose text would be wider than
// table_value_max_chars is shown as "1.00E+20"; not-a-number and infinities
// as "???", like a value that has not arrived.
QString format_table_value(float value, const QLocale& locale);
// The same with the locale's decimal separator asked once for many values
// (asking the system's locale takes a lock and a look-up each time).
QString format_table_value(float value, const QString& decimal_point);
