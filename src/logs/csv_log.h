// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The CSV value log's texts: the header, the data line with its number
// texts, and the file name a meter's description gives. No widgets, no files.
#include "comm/parameter_catalogue.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>

// The first line of a new log file: "date", "time" and the 40 column names.
QString csv_log_header();

// A value as the log writes it: at most 7 significant digits, a point as the
// decimal separator whatever the locale, a blank in place of the sign for
// values of 0 and above, no zero before the point below 1 (" .98").
// Exponent form ("1.234568E+07", "-1.5E-05") when the magnitude, rounded to
// 7 digits, is 1E+07 or more, or below 1E-04 (and not 0): the same switch-over
// points as a C "%.7g", so every plain number shown has all its digits.
// Not-a-number and infinities read " NaN", " Inf", "-Inf".
QString csv_number_text(float value);

// The same text as characters, for writers of many values a second.
struct csv_number_chars {
    char text[16] = {}; // the longest is 13: "-3.402823E+38"
    int size = 0;
    QLatin1String latin1() const { return QLatin1String(text, size); }
};
csv_number_chars csv_number_characters(float value);

// The user's date and time separators, taken from the locale's short formats
// ("/" and ":" when the locale has none, as in "d MMM yyyy").
struct csv_separators {
    QString date = QStringLiteral("/");
    QString time = QStringLiteral(":");
};
csv_separators csv_separators_of(const QLocale& locale);

// The date and time that lead a line: "dd/mm/yyyy, hh:mm:ss" (24-hour) with
// the given separators.
QString csv_date_time_text(const QDateTime& when, const csv_separators& separators);

// One data line without its line end: the date as dd/mm/yyyy and the time as
// hh:mm:ss (24-hour) with the given separators, then per quantity 0 to 39
// ", " and the shown value, or " , ???" when the value is stale at now.
QString csv_data_line(const parameter_catalogue& catalogue, double now, const QDateTime& when,
                      const csv_separators& separators);

// The texts of the 40 shown values at now, nothing for a stale one: made
// once for a line and for whatever else carries the same digits.
using csv_value_texts = std::array<std::optional<csv_number_chars>, parameter_count>;
csv_value_texts csv_value_texts_of(const parameter_catalogue& catalogue, double now);
QString csv_data_line(const csv_value_texts& values, const QDateTime& when, const csv_separators& separators);

// The log file of a meter: the folder, the path separator, the description
// and ".csv". Nothing when the description could name a file outside the
// folder: it holds a path separator ('/' or '\\', and ':' on Windows) or a NUL,
// or it is "." or "..". An empty description gives ".csv".
std::optional<QString> csv_log_file_path(const QString& folder, const QString& description);
// Why csv_log_file_path refuses the description ("holds \"/\", ..."),
// for a message; empty when it makes a file name.
QString csv_file_name_refusal(const QString& description);
