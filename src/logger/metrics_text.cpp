// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/metrics_text.h"

#include "logger/reading_json.h"

#include <charconv>
#include <cmath>

namespace {

// Turns a snapshot of the logger's figures into the text page that Prometheus scrapes.
// metrics_text goes through the catalogue one kind at a time, takes the name and scale from
// metric_of and writes a family's head before its samples. A reading first becomes the decimal
// text shown elsewhere, then scaled_decimal moves that text to the base unit, so no binary
// rounding creeps in. The functions keep no state between calls and append to one buffer, so the
// order of the calls is the order of the page.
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
    // json_number gets finite values only; NaN and the infinities take the spellings of the
    // metrics format.
    return std::isfinite(value) ? json_number(value) : sample_value(static_cast<double>(value));
}

// The help text goes out unescaped, so it must hold no line feed or backslash.
void family(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

// Leaves out the braces, so that a caller can add labels of its own, such as phase, before closing
// them.
QByteArray meter_labels(const meter_metrics& m)
{
    return "meter=\"" + metrics_label_value(m.meter) + "\",address=\"" + metrics_label_value(m.address)
        + "\",model=\"" + metrics_label_value(m.model) + '"';
}

// The pointer to member picks the counter, so one loop serves requests, replies and misses. A
// counter is written even at 0.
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
    // Going byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // above, so none can pass for a backslash, quote or line feed.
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

const quantity_metric& metric_of(quantity_kind kind)
{
    // In the order of quantity_kind.
    static constexpr quantity_metric metrics[] = {
        {"zarvik_voltage_volts", "gauge", "Voltage of a phase, or between two (phase L1-L2 and so on).", 1, 0},
        {"zarvik_current_amperes", "gauge", "Current of a phase.", 1, 0},
        {"zarvik_active_power_watts", "gauge", "Active power of a phase, or the meter's total.", 1, 3},
        {"zarvik_reactive_power_vars", "gauge", "Reactive power of a phase, or the meter's total.", 1, 3},
        {"zarvik_apparent_power_voltamperes", "gauge", "Apparent power of a phase, or the meter's total.", 1, 3},
        {"zarvik_power_factor", "gauge", "Power factor of a phase, or the meter's total.", 1, 0},
        {"zarvik_frequency_hertz", "gauge", "Frequency of a phase.", 1, 0},
        {"zarvik_active_energy_joules_total", "counter", "Active energy the meter counted, in joules (kWh x 3.6e6).",
         36, 5},
        {"zarvik_reactive_energy_varhours_total", "counter", "Reactive energy the meter counted, in varh.", 1, 3},
        {"zarvik_apparent_energy_voltamperehours_total", "counter", "Apparent energy the meter counted, in VAh.", 1,
         3},
    };
    // The kind's number is the row, unchecked: a new kind needs its row at the same place. Active
    // energy has 36 and 5 because 36 x 10^5 is 3.6e6, the joules in a kWh.
    return metrics[static_cast<std::size_t>(kind)];
}

// Holds the number as a whole mantissa and a power of ten. "1.2345" with factor 1 and power 3 is
// read as 12345 and -4; the power makes that -1, and the point goes back in as "1234.5". "0.5"
// with 36 and 5 becomes 180 and 4, then 18 and 5, written "1800000".
QByteArray scaled_decimal(const QByteArray& text, int factor, int power10)
{
    // Sign, digits with an optional point, an optional exponent: the forms
    // json_number writes. Anything else is passed on as it is.
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+'))
        ++i;
    qint64 mantissa = 0;
    int exponent = 0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Leading zeros count too. With at most 15 digits the mantissa stays below 10^15, so
            // that times 36 it still fits a qint64 with room to spare.
            if (++digits > 15)
                return text;
            mantissa = mantissa * 10 + (c - '0');
            exponent -= point ? 1 : 0;
        } else {
            break;
        }
    }
    if (digits == 0)
        return text;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        bool ok = false;
        const int given = text.mid(i + 1).toInt(&ok);
        // An exponent without digits fails toInt and the text goes back unchanged. The bounds keep
        // the later sums small.
        if (!ok || given < -400 || given > 400)
            return text;
        exponent += given;
    } else if (i != text.size()) {
        return text;
    }
    mantissa *= factor;
    exponent += power10;
    // Moves trailing zeros into the exponent, so 12300 with -2 is written "123", not "123.00".
    // Without the test for 0 the loop would never end on a zero mantissa.
    while (mantissa != 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        ++exponent;
    }
    QByteArray number = QByteArray::number(mantissa);
    if (mantissa == 0) {
        number = "0";
    } else if (exponent >= 0 && exponent <= 20) {
        number += QByteArray(exponent, '0');
    } else if (exponent < 0 && exponent >= -20) {
        // The number of digits ahead of the point. 12345 with -1 gives 4, hence "1234.5"; 5 with
        // -3 gives -2, hence two zeros after the point: "0.005".
        const qsizetype before = number.size() + exponent;
        number = before > 0 ? number.left(before) + '.' + number.mid(before)
                            : "0." + QByteArray(-before, '0') + number;
    } else {
        number += 'e' + QByteArray::number(exponent);
    }
    // A zero loses its minus sign: "-0.0" comes out as "0".
    return negative && mantissa != 0 ? '-' + number : number;
}

QByteArray metrics_text(const logger_figures& figures)
{
    const std::vector<meter_metrics>& meters = figures.meters;
    QByteArray out;
    // Only a starting size to spare reallocations; the buffer grows past it if need be.
    out.reserve(static_cast<qsizetype>(meters.size()) * 12000 + 2000);
    family(out, "zarvik_build_info", "gauge", "The logger's version; always 1.");
    out += "zarvik_build_info{version=\"" + metrics_label_value(figures.version) + "\"} 1\n";

    // Built once per meter, as the same labels recur on many lines. labels[m] belongs to
    // meters[m].
    std::vector<QByteArray> labels;
    labels.reserve(meters.size());
    for (const meter_metrics& m : meters)
        labels.push_back(meter_labels(m));
    // One family per kind; the quantities of a kind lie together in the catalogue.
    for (std::size_t first = 0; first < parameter_count;) {
        const quantity_kind kind = describe_quantity(first).kind;
        // Ends one past the run of this kind. If a kind lay in two runs, its HELP and TYPE lines
        // would appear twice, which the format forbids.
        std::size_t end = first;
        while (end < parameter_count && describe_quantity(end).kind == kind)
            ++end;
        const quantity_metric& metric = metric_of(kind);
        family(out, metric.name, metric.type, metric.help);
        for (std::size_t m = 0; m < meters.size(); ++m) {
            for (std::size_t i = first; i < end; ++i) {
                // A quantity without a value gets no line at all, since a 0 would pass for a
                // measurement. The family's head is written even so.
                const std::optional<float>& value = meters[m].values[i];
                if (!value)
                    continue;
                const QByteArray shown = shown_value(*value);
                // Scaling applies to finite values only; NaN and the infinities go out as they
                // are.
                out += QByteArray(metric.name) + '{' + labels[m] + ",phase=\""
                    + describe_quantity(i).phase.toLatin1() + "\"} "
                    + (std::isfinite(*value) ? scaled_decimal(shown, metric.factor, metric.power10) : shown) + '\n';
            }
        }
        first = end;
    }

    family(out, "zarvik_meter_up", "gauge", "1 while the meter answers (its MQTT status online), else 0.");
    // Both waiting and silent count as 0, so a meter shows as down until its first round has
    // ended.
    for (std::size_t m = 0; m < meters.size(); ++m)
        out += "zarvik_meter_up{" + labels[m] + "} " + (meters[m].condition == meter_condition::answering ? "1\n" : "0\n");
    family(out, "zarvik_meter_last_reply_timestamp_seconds", "gauge",
           "When the meter's last completed round ended, in seconds since 1970.");
    for (std::size_t m = 0; m < meters.size(); ++m) {
        // Without a time the sample is left out, because 0 would read as a reply in 1970.
        if (meters[m].last_reply_unix_seconds)
            out += "zarvik_meter_last_reply_timestamp_seconds{" + labels[m] + "} "
                + sample_value(*meters[m].last_reply_unix_seconds) + '\n';
    }
    per_meter(out, meters, "zarvik_meter_requests_total", "counter", "Requests sent to the meter.",
              &meter_metrics::requests);
    per_meter(out, meters, "zarvik_meter_replies_total", "counter", "Requests the meter answered.",
              &meter_metrics::replies);
    per_meter(out, meters, "zarvik_meter_misses_total", "counter", "Requests the meter did not answer in time.",
              &meter_metrics::misses);
    if (figures.port) {
        family(out, "zarvik_port_open", "gauge", "1 while the serial port of the bus meters is open, else 0.");
        out += "zarvik_port_open{port=\"" + QByteArray::number(figures.port->port) + "\",device=\""
            + metrics_label_value(figures.port->device) + "\"} " + (figures.port->open ? "1\n" : "0\n");
    }
    // There is one client, so these samples carry no labels.
    if (const std::optional<mqtt_metrics>& mqtt = figures.mqtt) {
        family(out, "zarvik_mqtt_connected", "gauge", "1 while the MQTT broker is connected, else 0.");
        out += QByteArray("zarvik_mqtt_connected ") + (mqtt->connected ? "1\n" : "0\n");
        family(out, "zarvik_mqtt_published_total", "counter", "Readings the MQTT broker acknowledged.");
        out += "zarvik_mqtt_published_total " + QByteArray::number(mqtt->published) + '\n';
        family(out, "zarvik_mqtt_queued_readings", "gauge", "Readings in the queue, waiting for the broker.");
        out += "zarvik_mqtt_queued_readings " + QByteArray::number(mqtt->queued) + '\n';
        family(out, "zarvik_mqtt_dropped_total", "counter", "Readings that will not reach the broker: dropped to keep the queue in its size, lost to a damaged queue file, or not stored (a full disk) while the broker was away.");
        out += "zarvik_mqtt_dropped_total " + QByteArray::number(mqtt->dropped) + '\n';
    }

    // The old form, kept for one release so that dashboards can move over.
    family(out, "zarvik_meter_value", "gauge",
           "Deprecated, goes in the next release: use the zarvik_*_volts, _watts, ... families. The last value of a "
           "quantity a meter reported, as the CSV shows it.");
    // Values here stay in the shown unit, named by the unit label: a power of 1.2345 kW is 1.2345
    // in this family and 1234.5 in the watts one. The samples follow the catalogue's order within
    // each meter.
    for (std::size_t m = 0; m < meters.size(); ++m) {
        for (std::size_t i = 0; i < meters[m].values.size(); ++i) {
            if (!meters[m].values[i])
                continue;
            const quantity_description& q = describe_quantity(i);
            out += "zarvik_meter_value{" + labels[m] + ",quantity=\"" + metrics_label_value(q.name) + "\",unit=\""
                + metrics_label_value(q.unit) + "\"} " + shown_value(*meters[m].values[i]) + '\n';
        }
    }
    return out;
}
