// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/logger_options.h"
#include "meters/meter_list.h"
#include "meters/settings_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A meter the logger reads, with what its type and address say about how.
struct logged_meter {
    meter_entry entry;
    bool on_lan = false; // type 4: over UDP; every other type on the serial bus
    int bus_address = 0; // serial meters: 1 to 93
    QString lan_address; // LAN meters: the address in its plain form
    int code_offset = 0;    // added to every request code (second channel of a two-channel meter)
    QString model;
};

// Everything the logger runs with, from the options and meters.txt.
struct logger_config {
    std::vector<logged_meter> meters; // in list order
    QString log_directory;
    double interval_seconds = default_log_interval;
    qint16 port_number = 1;
    QString line_settings;
    QString local_ip;
    QStringList skipped; // meters of the list that cannot be read, and why
};

// The meters named by `names` (descriptions or addresses, each naming at
// least one meter), or all of them when `names` is empty, in list order.
// Meters whose type or address cannot be polled are left out and listed.
// Fails with a one-line error for an unknown name, or when no meter is left.
struct meter_selection {
    std::vector<logged_meter> meters;
    QStringList skipped;
    QString error;
};
meter_selection select_meters(const meter_list& list, const QStringList& names);

// The interval of meters.txt in seconds: its text read as a number, in
// minutes when the unit is not seconds. The window's default (12 s) when the
// text is not an interval it would accept (1 to below 60).
double settings_interval_seconds(const QString& text, bool unit_seconds);

struct logger_config_result {
    std::optional<logger_config> config;
    QString error;
};
// Does not look at the file system: the caller checks the log folder.
logger_config_result build_logger_config(const logger_options& options, const settings_values& settings);
