// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/parameter_catalogue.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// What the logger knows of one meter, for its metrics.
struct meter_metrics {
    QString meter; // description
    QString address;
    QString model;
    // The shown values of the last completed round; nothing where that round had no reply.
    std::array<std::optional<float>, parameter_count> values{};
    std::optional<double> last_reply_unix_seconds;
    quint64 requests = 0;
    quint64 replies = 0;
    quint64 misses = 0;
};

struct mqtt_metrics {
    quint64 published = 0;
    qint64 queued = 0;
    quint64 dropped = 0;
};

// The Prometheus text exposition format (version 0.0.4): a HELP and a TYPE
// line for every family, then its samples. zarvik_meter_value is a gauge per
// meter and quantity (labels meter, address, model, quantity, unit), the
// others count per meter or for the MQTT client (without MQTT, those
// families are left out).
QByteArray metrics_text(const std::vector<meter_metrics>& meters, const std::optional<mqtt_metrics>& mqtt);

// Inside a label value's quotes: backslash, double quote and line feed escaped.
QByteArray metrics_label_value(const QString& text);

// The content type to serve metrics_text with.
inline constexpr char metrics_content_type[] = "text/plain; version=0.0.4; charset=utf-8";
