// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/parameter_catalogue.h"
#include "logger/quantity_kinds.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// Whether a meter answers, as its MQTT status topic tells it.
enum class meter_condition {
    waiting,   // no round has ended yet
    answering, // "online"
    silent,    // "offline": rounds in a row without a reply
};

// What the logger knows of one meter, for its metrics, page and API.
struct meter_metrics {
    QString meter; // description
    QString address;
    QString model;
    QString level;    // the meter's MQTT topic level, its name in the page's paths
    bool on_lan = false;
    meter_condition condition = meter_condition::waiting;
    // The shown values of the last completed round; nothing where that round had no reply.
    std::array<std::optional<float>, parameter_count> values{};
    QDateTime last_reply_time; // local time the last completed round ended; invalid before one
    quint64 rounds = 0;        // completed rounds so far
    std::optional<double> last_reply_unix_seconds;
    quint64 requests = 0;
    quint64 replies = 0;
    quint64 misses = 0;
    QString clock_check; // the last check of its clock, as a line of text; empty: none yet
    // The last reading's payload as published on MQTT; empty without MQTT
    // (the API then builds the same from the values).
    QByteArray published_reading;
};

struct mqtt_metrics {
    quint64 published = 0;
    qint64 queued = 0;
    quint64 dropped = 0;
    bool connected = false;
};

// The serial port the bus meters are on.
struct port_metrics {
    int port = 0;
    QString device;
    bool open = false;
};

// Everything the HTTP side shows, read at each request.
struct logger_figures {
    QDateTime now; // local time the figures were read
    QString version;
    double interval_seconds = 0;
    std::vector<meter_metrics> meters;
    std::optional<port_metrics> port; // none without serial meters
    std::optional<mqtt_metrics> mqtt; // none without --mqtt
};

// The Prometheus text exposition format (version 0.0.4): a HELP and a TYPE
// line for every family, then its samples. One family per kind of quantity
// in base units (zarvik_voltage_volts, zarvik_active_energy_joules_total, ...)
// labelled meter, address, model and phase; zarvik_meter_value, the old form
// (labels quantity and unit), for one more release; the meter's state and
// counters, the port's, the MQTT client's (without MQTT, those families are
// left out) and the build's.
QByteArray metrics_text(const logger_figures& figures);

// The metric of a kind of quantity, and how its shown unit becomes the base
// unit: the shown value times factor times 10^power10.
struct quantity_metric {
    const char* name;
    const char* type;
    const char* help;
    int factor;
    int power10;
};
const quantity_metric& metric_of(quantity_kind kind);

// A shown value's decimal text (as the CSV and the JSON have it) times
// factor x 10^power10, worked in decimal so that 1.2345 kW is 1234.5 W.
QByteArray scaled_decimal(const QByteArray& text, int factor, int power10);

// Inside a label value's quotes: backslash, double quote and line feed escaped.
QByteArray metrics_label_value(const QString& text);

// The content type to serve metrics_text with.
inline constexpr char metrics_content_type[] = "text/plain; version=0.0.4; charset=utf-8";
