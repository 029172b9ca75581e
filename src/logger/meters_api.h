// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "logger/metrics_text.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

// "answering", "silent", "port closed" (a bus meter that does not answer
// while its port is closed) or "waiting" (no round has ended yet).
QString meter_status_text(const meter_metrics& meter, const std::optional<port_metrics>& port);

// Seconds since the meter's last completed round; nothing before one. In
// seconds since 1970, as a local time's every conversion asks the system.
std::optional<double> reading_age_seconds(const meter_metrics& meter, double now_unix_seconds);
double unix_seconds(const QDateTime& time);

// A value as the window's table shows it ("230.10", "???").
QString shown_value_text(const std::optional<float>& value, const QLocale& locale);
QString shown_value_text(const std::optional<float>& value, const QString& decimal_point);

// What of each meter's JSON changes seldom, kept from one request to the
// next: its names, its clock check, and its shown values and reading, built
// when first asked after a round. A page that asks every few seconds then
// costs the logger little more than the rounds do, and nothing while nobody
// asks.
class meters_json_cache {
public:
    // {"name":..,"meter":..,"address":..,"model":..
    const QByteArray& head(std::size_t meter, const meter_metrics& m);
    // "shown":[...],"reading":{...} of the last round
    const QByteArray& readings(std::size_t meter, const meter_metrics& m);
    // The value of "status" and of "clock_check"
    const QByteArray& status(std::size_t meter, const meter_metrics& m, const std::optional<port_metrics>& port);
    const QByteArray& clock_check(std::size_t meter, const meter_metrics& m);

private:
    struct text_json {
        QString text;
        QByteArray json;
    };
    struct entry {
        // Whose entry it is: a meter in another place of the list gets a new one.
        QString level, meter, address, model;
        QByteArray head;
        bool has_readings = false;
        quint64 rounds = 0;
        QByteArray published; // held, so that its bytes' address tells it apart from a newer one
        QByteArray readings;
        std::optional<text_json> status, clock_check;
    };
    entry& entry_of(std::size_t meter, const meter_metrics& m);
    static const QByteArray& json_of(std::optional<text_json>& kept, const QString& text);

    std::vector<entry> entries_;
    QString decimal_point_ = QLocale().decimalPoint();
};

// One meter: {"name":<topic level>,"meter":...,"address":...,"model":...,
//  "status":"answering","age_s":1.2,"requests":..,"replies":..,"misses":..,
//  "clock_check":"...","shown":["230.10",...],"reading":{...}}, where
// "reading" is the last reading exactly as it is published on MQTT (null
// before one) and "shown" its 40 values as the page shows them.
QByteArray meter_json(const logger_figures& figures, std::size_t meter, meters_json_cache& cache);
// {"version":...,"interval_s":..,"time":...,"meters":[...]}: every meter.
QByteArray meters_json(const logger_figures& figures, meters_json_cache& cache);
