// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's rounds over fake links, as the logger builds them, told as
// lines of a trace: the one place the wire trace test knows the engine.
#include "base/clocks.h"
#include "comm/meter_models.h"
#include "comm/parameter_catalogue.h"
#include "logger/logger_bus.h"
#include "logger/logger_lan.h"

#include <QHostAddress>
#include <QStringList>

#include <functional>
#include <vector>

struct trace_meter {
    int sug = 0;
    QString idp;
};

class logger_trace_rounds {
public:
    using line_sink = std::function<void(const QString&)>;

    logger_trace_rounds(serial_port& serial, udp_endpoint& udp, const monotonic_clock& monotonic,
                        const local_clock& local, const std::vector<trace_meter>& meters, double lan_interval,
                        line_sink sink)
        : bus_(serial, monotonic, bus_meters(meters), 1, QStringLiteral("4800,e,8,1"))
        , lan_(udp, monotonic, local, lan_meters(meters), QString(), lan_interval)
        , sink_(std::move(sink))
    {
        const auto completed = [this](int meter, const parameter_catalogue& values, double finished_at) {
            QStringList shown;
            int fresh = 0;
            for (const parameter_entry& entry : values) {
                const bool stale = parameter_is_stale(entry, finished_at);
                fresh += stale ? 0 : 1;
                shown << (stale ? QStringLiteral("-") : QString::number(entry.current_value));
            }
            sink_(QStringLiteral("round %1 fresh %2: %3").arg(meter).arg(fresh).arg(shown.join(u' ')));
        };
        const auto unanswered = [this](int meter) { sink_(QStringLiteral("unanswered %1").arg(meter)); };
        QObject::connect(&bus_, &logger_bus::round_completed, completed);
        QObject::connect(&bus_, &logger_bus::round_unanswered, unanswered);
        QObject::connect(&lan_, &logger_lan::round_completed, completed);
        QObject::connect(&lan_, &logger_lan::round_unanswered, unanswered);
    }

    void start()
    {
        bus_.start();
        lan_.start();
    }
    // The timers' work, called by the test under its fake clock.
    void serial_tick() { bus_.tick(); }
    void lan_tick() { lan_.request_all(); }

private:
    static std::vector<bus_meter> bus_meters(const std::vector<trace_meter>& meters)
    {
        std::vector<bus_meter> bus;
        for (std::size_t i = 0; i < meters.size(); ++i) {
            if (!is_lan_meter(meters[i].sug))
                bus.push_back({static_cast<int>(i), meters[i].idp.toInt(), request_code_offset(meters[i].sug)});
        }
        return bus;
    }
    static std::vector<lan_meter> lan_meters(const std::vector<trace_meter>& meters)
    {
        std::vector<lan_meter> lan;
        for (std::size_t i = 0; i < meters.size(); ++i) {
            if (is_lan_meter(meters[i].sug))
                lan.push_back({static_cast<int>(i), QHostAddress(meters[i].idp)});
        }
        return lan;
    }

    logger_bus bus_;
    logger_lan lan_;
    line_sink sink_;
};
