// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/meters_api.h"

#include "base/value_text.h"
#include "logger/reading_json.h"

#include <QLocale>

namespace {

QByteArray json_number_or_null(const std::optional<double>& value)
{
    return value ? QByteArray::number(*value, 'f', 1) : QByteArrayLiteral("null");
}

void append_meter(QByteArray& out, const logger_figures& figures, double now_s, std::size_t meter,
                  meters_json_cache& cache)
{
    const meter_metrics& m = figures.meters[meter];
    out += "{\"name\":" + json_string(m.level) + ",\"meter\":" + json_string(m.meter) + ",\"address\":"
        + json_string(m.address) + ",\"model\":" + json_string(m.model) + ",\"status\":"
        + json_string(meter_status_text(m, figures.port)) + ",\"age_s\":"
        + json_number_or_null(reading_age_seconds(m, now_s)) + ",\"requests\":" + QByteArray::number(m.requests)
        + ",\"replies\":" + QByteArray::number(m.replies) + ",\"misses\":" + QByteArray::number(m.misses)
        + ",\"clock_check\":" + (m.clock_check.isEmpty() ? QByteArrayLiteral("null") : json_string(m.clock_check))
        + ',' + cache.readings(meter, m);
    out += '}';
}

} // namespace

QString meter_status_text(const meter_metrics& meter, const std::optional<port_metrics>& port)
{
    if (meter.condition == meter_condition::answering)
        return QStringLiteral("answering");
    if (!meter.on_lan && port && !port->open && meter.condition == meter_condition::silent)
        return QStringLiteral("port closed");
    return meter.condition == meter_condition::silent ? QStringLiteral("silent") : QStringLiteral("waiting");
}

std::optional<double> reading_age_seconds(const meter_metrics& meter, double now_unix_seconds)
{
    if (!meter.last_reply_unix_seconds)
        return std::nullopt;
    return std::max(0.0, now_unix_seconds - *meter.last_reply_unix_seconds);
}

double unix_seconds(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

QString shown_value_text(const std::optional<float>& value, const QLocale& locale)
{
    return value ? format_table_value(*value, locale) : QString::fromLatin1(no_value_text);
}

const QByteArray& meters_json_cache::readings(std::size_t meter, const meter_metrics& m)
{
    if (entries_.size() <= meter)
        entries_.resize(meter + 1);
    entry& e = entries_[meter];
    if (e.built && e.rounds == m.rounds)
        return e.json;
    QByteArray& out = e.json;
    out.clear();
    out += "\"shown\":[";
    for (std::size_t i = 0; i < m.values.size(); ++i) {
        if (i > 0)
            out += ',';
        out += json_string(shown_value_text(m.values[i], locale_));
    }
    out += "],\"reading\":";
    if (m.last_reply_time.isValid()) {
        meter_reading reading;
        static_cast<reading_source&>(reading) = {m.last_reply_time, m.meter, m.address, m.model};
        reading.values = m.values;
        out += reading_json(reading);
    } else {
        out += "null";
    }
    e.rounds = m.rounds;
    e.built = true;
    return out;
}

QByteArray meter_json(const logger_figures& figures, std::size_t meter, meters_json_cache& cache)
{
    QByteArray out;
    out.reserve(3000);
    static_cast<void>(figures.meters.at(meter)); // throws past the end, as at() does
    append_meter(out, figures, unix_seconds(figures.now), meter, cache);
    return out;
}

QByteArray meters_json(const logger_figures& figures, meters_json_cache& cache)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(figures.meters.size()) * 3000 + 200);
    out += "{\"version\":" + json_string(figures.version) + ",\"interval_s\":"
        + QByteArray::number(figures.interval_seconds) + ",\"time\":" + json_string(iso_time_with_offset(figures.now))
        + ",\"meters\":[";
    const double now_s = unix_seconds(figures.now);
    for (std::size_t i = 0; i < figures.meters.size(); ++i) {
        if (i > 0)
            out += ',';
        append_meter(out, figures, now_s, i, cache);
    }
    out += "]}";
    return out;
}
