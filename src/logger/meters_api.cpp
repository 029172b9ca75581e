// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/meters_api.h"

#include "base/value_text.h"
#include "logger/reading_json.h"

#include <QLocale>

#include <algorithm>

namespace {

// Writes what is known of the meters as JSON, for one meter or for the whole list. append_meter
// sets the order of the fields: the age and the counters are formatted on each call, while the
// names, status, clock check and readings come from meters_json_cache. Each cache method goes
// through entry_of, which drops whatever was kept for a different meter at that place. The cache
// hands out references into its own entries, and a later call may move or rewrite these, so
// append_meter copies each one into the output at once.
QByteArray json_number_or_null(const std::optional<double>& value)
{
    return value ? QByteArray::number(*value, 'f', 1) : QByteArrayLiteral("null");
}

// The figures' texts share their data with those kept in the cache, so
// while a meter stays the same this compares addresses, not characters.
bool same(const QString& a, const QString& b)
{
    // The size counts too, as two texts can begin at the same data and end differently. Different
    // addresses prove nothing, so the characters then decide.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// A shown value's text as a JSON string: digits, sign and point need no
// escaping, and go in without a copy in between; anything else as
// json_string has it.
void append_shown_text(QByteArray& out, const QString& text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\';
    });
    if (!plain) {
        out += json_string(text);
        return;
    }
    out += '"';
    for (const QChar c : text)
        out += static_cast<char>(c.unicode());
    out += '"';
}

// The index is not checked here; the callers see to that. The head opens the object without
// closing it, and the readings bring no leading comma, hence the separate comma and the final
// brace.
void append_meter(QByteArray& out, const logger_figures& figures, double now_s, std::size_t meter,
                  meters_json_cache& cache)
{
    const meter_metrics& m = figures.meters[meter];
    out += cache.head(meter, m);
    out += ",\"status\":";
    out += cache.status(meter, m, figures.port);
    out += ",\"age_s\":";
    out += json_number_or_null(reading_age_seconds(m, now_s));
    out += ",\"requests\":";
    out += QByteArray::number(m.requests);
    out += ",\"replies\":";
    out += QByteArray::number(m.replies);
    out += ",\"misses\":";
    out += QByteArray::number(m.misses);
    out += ",\"clock_check\":";
    out += cache.clock_check(meter, m);
    out += ',';
    out += cache.readings(meter, m);
    out += '}';
}

} // namespace

QString meter_status_text(const meter_metrics& meter, const std::optional<port_metrics>& port)
{
    if (meter.condition == meter_condition::answering)
        return QStringLiteral("answering");
    // Only a silent bus meter is told as "port closed". One that has not ended a round stays
    // "waiting" even with the port closed, and a LAN meter stays "silent".
    if (!meter.on_lan && port && !port->open && meter.condition == meter_condition::silent)
        return QStringLiteral("port closed");
    return meter.condition == meter_condition::silent ? QStringLiteral("silent") : QStringLiteral("waiting");
}

std::optional<double> reading_age_seconds(const meter_metrics& meter, double now_unix_seconds)
{
    if (!meter.last_reply_unix_seconds)
        return std::nullopt;
    // The system clock can be set back: a reply at 1000.0 seen at 998.5 gives 0.0, not -1.5.
    return std::max(0.0, now_unix_seconds - *meter.last_reply_unix_seconds);
}

double unix_seconds(const QDateTime& time)
{
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

QString shown_value_text(const std::optional<float>& value, const QLocale& locale)
{
    return shown_value_text(value, locale.decimalPoint());
}

QString shown_value_text(const std::optional<float>& value, const QString& decimal_point)
{
    return value ? format_table_value(*value, decimal_point) : QString::fromLatin1(no_value_text);
}

meters_json_cache::entry& meters_json_cache::entry_of(std::size_t meter, const meter_metrics& m)
{
    // Growing may move the entries, so a reference obtained earlier is no longer valid after this.
    if (entries_.size() <= meter)
        entries_.resize(meter + 1);
    entry& e = entries_[meter];
    // An empty head marks an entry never filled in. Without that test a meter whose names are all
    // empty would match a fresh entry and get no head.
    if (e.head.isEmpty() || !same(e.level, m.level) || !same(e.meter, m.meter) || !same(e.address, m.address)
        || !same(e.model, m.model)) {
        // The whole entry is reset, so that the status, clock check and readings of the former
        // meter go with its names.
        e = entry{};
        e.level = m.level;
        e.meter = m.meter;
        e.address = m.address;
        e.model = m.model;
        e.head = "{\"name\":" + json_string(m.level) + ",\"meter\":" + json_string(m.meter) + ",\"address\":"
            + json_string(m.address) + ",\"model\":" + json_string(m.model);
    }
    return e;
}

const QByteArray& meters_json_cache::json_of(std::optional<text_json>& kept, const QString& text)
{
    // An empty text becomes null. Nothing kept yet is a case of its own, so an empty first text
    // still gets its JSON built.
    if (!kept || !same(kept->text, text))
        kept = text_json{text, text.isEmpty() ? QByteArrayLiteral("null") : json_string(text)};
    return kept->json;
}

const QByteArray& meters_json_cache::head(std::size_t meter, const meter_metrics& m)
{
    return entry_of(meter, m).head;
}

const QByteArray& meters_json_cache::status(std::size_t meter, const meter_metrics& m,
                                            const std::optional<port_metrics>& port)
{
    return json_of(entry_of(meter, m).status, meter_status_text(m, port));
}

const QByteArray& meters_json_cache::clock_check(std::size_t meter, const meter_metrics& m)
{
    return json_of(entry_of(meter, m).clock_check, m.clock_check);
}

const QByteArray& meters_json_cache::readings(std::size_t meter, const meter_metrics& m)
{
    entry& e = entry_of(meter, m);
    // The round number is needed because without MQTT the published payload stays empty from round
    // to round; the address catches a payload replaced within the same round.
    if (e.has_readings && e.rounds == m.rounds && e.published.constData() == m.published_reading.constData())
        return e.readings;
    QByteArray& out = e.readings;
    out.resize(0); // keeps its room for the next round's
    // Forty values like "230.10" take 9 bytes each with quotes and comma, 360 in all, so 600
    // leaves room for the labels. It is only an estimate; the array grows if need be.
    out.reserve(m.published_reading.size() + 600);
    out += "\"shown\":[";
    for (std::size_t i = 0; i < m.values.size(); ++i) {
        if (i > 0)
            out += ',';
        append_shown_text(out, shown_value_text(m.values[i], decimal_point_));
    }
    out += "],\"reading\":";
    // The payload goes in as it is, so it has to be valid JSON already. Without one the reading is
    // rebuilt from the last reply's values.
    if (!m.published_reading.isEmpty()) {
        out += m.published_reading;
    } else if (m.last_reply_time.isValid()) {
        meter_reading reading;
        static_cast<reading_source&>(reading) = {m.last_reply_time, m.meter, m.address, m.model};
        reading.values = m.values;
        out += reading_json(reading);
    } else {
        out += "null";
    }
    // What the entry was built from is noted last, and the next call compares against it.
    e.rounds = m.rounds;
    e.published = m.published_reading;
    e.has_readings = true;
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
    // An estimate that spares repeated growing: ten meters reserve 30200 bytes.
    out.reserve(static_cast<qsizetype>(figures.meters.size()) * 3000 + 200);
    out += "{\"version\":" + json_string(figures.version) + ",\"interval_s\":"
        + QByteArray::number(figures.interval_seconds) + ",\"time\":" + json_string(iso_time_with_offset(figures.now))
        + ",\"meters\":[";
    // Taken once, so that all ages in the list are measured from the same moment.
    const double now_s = unix_seconds(figures.now);
    for (std::size_t i = 0; i < figures.meters.size(); ++i) {
        if (i > 0)
            out += ',';
        append_meter(out, figures, now_s, i, cache);
    }
    out += "]}";
    return out;
}
