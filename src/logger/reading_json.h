// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/parameter_catalogue.h"
#include "logs/csv_log.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Whose reading it is, and when it was made.
struct reading_source {
    QDateTime time; // local time of the round's end
    QString meter;  // description
    QString address;
    QString model;
};

// One completed round of a meter, as it is published.
struct meter_reading : reading_source {
    // Shown values (scale x raw + offset) by quantity index; nothing for a
    // quantity without a reply in the round.
    std::array<std::optional<float>, parameter_count> values{};
};

// The 40 column names of the CSV log after "date" and "time", in index order.
const QStringList& csv_column_names();

// {"time":"2026-12-21T14:05:31+01:00","meter":...,"address":...,"model":...,
//  "values":{"v1 (Volt)":230.5,...}}: the time in ISO 8601 with its UTC
// offset, each value a number with the 7 significant digits of the CSV, null
// for a missing, NaN or infinite one. Always valid UTF-8 JSON.
QByteArray reading_json(const meter_reading& reading);
// The same from the texts the CSV line has (or will have): one formatting
// of the values for both.
QByteArray reading_json(const reading_source& source, const csv_value_texts& values);

// {"time":...,"meter":...,"address":...,"model":...: the fields every
// message about a meter starts with, the object left open for its own.
QByteArray json_header(const reading_source& source);

// Text as a JSON string literal, quotes included.
QByteArray json_string(const QString& text);
// A float as a JSON number with the digits of the CSV, "null" when not finite.
QByteArray json_number(float value);
// ISO 8601 with seconds and the UTC offset, e.g. 2026-12-21T14:05:31+01:00.
QString iso_time_with_offset(const QDateTime& time);
