// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/metrics_text.h"

#include "logger/quantity_kinds.h"
#include "logger/reading_json.h"

#include <charconv>
#include <cmath>

namespace {

QByteArray sample_value(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+Inf") : QByteArrayLiteral("-Inf");
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? QByteArray(buffer, static_cast<qsizetype>(end - buffer)) : QByteArrayLiteral("NaN");
}

// A float as the CSV and the JSON show it (7 significant digits), so that
// 230.1 is not 230.10000610351562.
QByteArray shown_value(float value)
{
    return std::isfinite(value) ? json_number(value) : sample_value(static_cast<double>(value));
}

void family(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

QByteArray meter_labels(const meter_metrics& m)
{
    return "meter=\"" + metrics_label_value(m.meter) + "\",address=\"" + metrics_label_value(m.address)
        + "\",model=\"" + metrics_label_value(m.model) + '"';
}

void per_meter(QByteArray& out, const std::vector<meter_metrics>& meters, const char* name, const char* type,
               const char* help, quint64 meter_metrics::*counter)
{
    family(out, name, type, help);
    for (const meter_metrics& m : meters)
        out += QByteArray(name) + '{' + meter_labels(m) + "} " + QByteArray::number(m.*counter) + '\n';
}

} // namespace

QByteArray metrics_label_value(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

QByteArray metrics_text(const std::vector<meter_metrics>& meters, const std::optional<mqtt_metrics>& mqtt)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(meters.size()) * 6000 + 1000);
    family(out, "zarvik_meter_value", "gauge", "The last value of a quantity a meter reported, as the CSV shows it.");
    for (const meter_metrics& m : meters) {
        const QByteArray labels = meter_labels(m);
        for (std::size_t i = 0; i < m.values.size(); ++i) {
            if (!m.values[i])
                continue;
            const quantity_description& q = describe_quantity(i);
            out += "zarvik_meter_value{" + labels + ",quantity=\"" + metrics_label_value(q.name) + "\",unit=\""
                + metrics_label_value(q.unit) + "\"} " + shown_value(*m.values[i]) + '\n';
        }
    }
    family(out, "zarvik_meter_last_reply_timestamp_seconds", "gauge",
           "When the meter's last completed round ended, in seconds since 1970.");
    for (const meter_metrics& m : meters) {
        if (m.last_reply_unix_seconds)
            out += "zarvik_meter_last_reply_timestamp_seconds{" + meter_labels(m) + "} "
                + sample_value(*m.last_reply_unix_seconds) + '\n';
    }
    per_meter(out, meters, "zarvik_meter_requests_total", "counter", "Requests sent to the meter.",
              &meter_metrics::requests);
    per_meter(out, meters, "zarvik_meter_replies_total", "counter", "Requests the meter answered.",
              &meter_metrics::replies);
    per_meter(out, meters, "zarvik_meter_misses_total", "counter", "Requests the meter did not answer in time.",
              &meter_metrics::misses);
    if (mqtt) {
        family(out, "zarvik_mqtt_published_total", "counter", "Readings the MQTT broker acknowledged.");
        out += "zarvik_mqtt_published_total " + QByteArray::number(mqtt->published) + '\n';
        family(out, "zarvik_mqtt_queued_readings", "gauge", "Readings in the queue, waiting for the broker.");
        out += "zarvik_mqtt_queued_readings " + QByteArray::number(mqtt->queued) + '\n';
        family(out, "zarvik_mqtt_dropped_total", "counter", "Readings that will not reach the broker: dropped to keep the queue in its size, lost to a damaged queue file, or not stored (a full disk) while the broker was away.");
        out += "zarvik_mqtt_dropped_total " + QByteArray::number(mqtt->dropped) + '\n';
    }
    return out;
}
