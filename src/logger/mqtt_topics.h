// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

// MQTT topic names of the logger. Every function returns a valid topic name
// (UTF-8 without NUL or control characters, no wildcards, at most 65535
// bytes) for any text it is given, given a prefix that parse_mqtt_prefix
// accepted.

// The level of a meter: its description with '/', '+' and '#' (and anything a
// topic cannot hold: control characters, non-characters, broken surrogates)
// replaced by '_', cut to mqtt_level_max_bytes of UTF-8.
QString mqtt_topic_level(const QString& description);
constexpr qsizetype mqtt_level_max_bytes = 1024;

struct topic_meter {
    QString description;
    QString address;
};

// One level per meter, in the order given, no two alike: a level that several
// meters share gets "-<address>" appended on each of them, and whatever still
// clashes after that (the two channels of one meter with one description)
// gets "-2", "-3", ... on its later meters.
std::vector<QString> meter_topic_levels(const std::vector<topic_meter>& meters);

QString meter_values_topic(const QString& prefix, const QString& level);
// Readings sent after an outage, with their own time: never on values, where
// arrival is taken as the time of the reading.
QString meter_backlog_topic(const QString& prefix, const QString& level);
QString meter_status_topic(const QString& prefix, const QString& level);
// What each check of the meter's clock found.
QString meter_clock_topic(const QString& prefix, const QString& level);
QString logger_status_topic(const QString& prefix);
// How many queued readings were dropped to keep the queue in its bound.
QString logger_dropped_topic(const QString& prefix);

// The retained status texts.
inline const QString status_online = QStringLiteral("online");
inline const QString status_offline = QStringLiteral("offline");
