// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/mqtt_queue.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <map>
#include <optional>

// The logger's command line. Parsing is pure: no file is read here, and the
// MQTT password has no option at all (it comes from the environment or a
// file, so that it never shows in a process list or a shell history).
struct logger_options {
    QString settings_file;               // empty: the window's meters.txt
    QStringList meters;                  // descriptions or addresses; empty: every meter
    std::map<int, QString> port_devices; // --port N=DEVICE
    QString log_dir;                     // empty: the log folder of meters.txt
    std::optional<double> interval_seconds;

    bool mqtt = false;
    QString mqtt_host;
    quint16 mqtt_port = 1883;
    QString mqtt_prefix = QStringLiteral("zarvik");
    QString mqtt_user;
    QString mqtt_password_file;
    QString mqtt_cafile;
    QString mqtt_queue_dir; // empty: mqtt-queue in the logger's state folder
    qint64 mqtt_queue_max_bytes = mqtt_queue::default_max_bytes;

    std::optional<std::pair<QString, quint16>> metrics; // address and port of the metrics page
    std::optional<std::pair<QString, quint16>> http;    // address and port of the page, API and metrics
    QString http_user;          // set: both servers ask for this user and its password (HTTP Basic)
    QString http_password_file; // the password; else the systemd credential http-password
    std::optional<QString> ha_discovery_prefix;         // set: announce the sensors to Home Assistant

    // The meters' clocks: checked daily at this local time, and at start.
    std::optional<QTime> sync_clocks_at;
    bool sync_clocks_now = false;
    double clock_tolerance_seconds = default_clock_tolerance_seconds;
    bool keeps_clocks() const { return sync_clocks_at.has_value() || sync_clocks_now; }

    // How far a meter's clock may be off before it is set. A clock shows
    // whole seconds and takes a setting to the second, so less than a second
    // could never be met.
    static constexpr double default_clock_tolerance_seconds = 2;
    static constexpr double least_clock_tolerance_seconds = 1;
};

struct logger_options_result {
    std::optional<logger_options> options; // set when the logger should run
    bool show_help = false;
    QString help_text;
    bool show_version = false;
    QString version_text; // "zarvik-logger VERSION", a line
    QString error; // one line, for stderr
};

// What a build of the logger has and the system it runs on: its --help
// speaks of these alone. A build without an option still parses it, so that
// it can say why it is refused.
struct logger_build {
    bool windows = false;
    bool metrics = true;
    bool mqtt_tls = true;
};
logger_build this_logger_build();

// arguments: the whole command line, the program name first.
logger_options_result parse_logger_options(const QStringList& arguments, const logger_build& build = this_logger_build());

// HOST, HOST:PORT or [IPv6]:PORT; nothing for an empty host or a bad port.
struct mqtt_address {
    QString host;
    quint16 port = 1883;
};
std::optional<mqtt_address> parse_mqtt_address(const QString& text);

// HH:MM (or H:MM), 00:00 to 23:59; nothing for anything else.
std::optional<QTime> parse_time_of_day(const QString& text);

// [ADDRESS:]PORT of the metrics page or of --http: an IPv4 or a bracketed IPv6 address
// (no names: the address says which interface), 127.0.0.1 when none is given.
std::optional<std::pair<QString, quint16>> parse_metrics_address(const QString& text);

// A size in bytes: digits with an optional K, M or G (times 1024, 1024^2,
// 1024^3), e.g. 64M. Nothing for anything else or more than 1 TB.
std::optional<qint64> parse_byte_size(const QString& text);

// A topic prefix must be a valid topic itself: not empty, no wildcards, no
// control characters, no level longer than a meter's level may be; and it
// must not start with '$', where brokers keep their own topics and drop what
// clients publish. A trailing '/' is dropped so the levels join with one.
struct mqtt_prefix_check {
    std::optional<QString> prefix;
    QString problem; // why there is none, for a message: "starts with $ ..."
};
mqtt_prefix_check parse_mqtt_prefix(const QString& text);
