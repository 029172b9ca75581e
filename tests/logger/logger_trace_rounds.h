// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's rounds over fake links, as the logger builds them, told as
// lines of a trace: the one place the wire trace test knows the engine.
#include "base/clocks.h"
#include "comm/meter_models.h"
#include "comm/parameter_catalogue.h"
#include "comm/meter_poller.h"

#include <QStringList>

#include <functional>
#include <vector>

// Drives a meter_poller by hand and turns its signals into lines of text. start() gives the engine
// its targets; after that the test's serial_tick() and lan_tick() calls move it on, and what it
// reports comes back through the sink. A meter appears in the lines as the number the engine's
// signals carry.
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
        : engine_(&serial, &udp, monotonic, local, QString())
        , meters_(meters)
        , lan_interval_(lan_interval)
        , sink_(std::move(sink))
    {
        // Both handlers capture this, so the object has to stay where it was built while the
        // engine can signal.
        QObject::connect(&engine_, &meter_poller::reading,
                         [this](int meter, const poll_reading& reading) {
                             // A reading without an end of round is passed over, so a round still
                             // under way writes no line.
                             if (!reading.round_ended_at)
                                 return;
                             const parameter_catalogue& values = reading.values;
                             // Staleness is judged at the round's own end, so the line does not
                             // depend on when the sink runs.
                             const double finished_at = *reading.round_ended_at;
                             QStringList shown;
                             int fresh = 0;
                             for (const parameter_entry& entry : values) {
                                 const bool stale = parameter_is_stale(entry, finished_at);
                                 fresh += stale ? 0 : 1;
                                 // A stale value keeps its place as "-". Values 230, stale and 5
                                 // from meter 0 give "round 0 fresh 2: 230 - 5".
                                 shown << (stale ? QStringLiteral("-") : QString::number(entry.current_value));
                             }
                             sink_(QStringLiteral("round %1 fresh %2: %3").arg(meter).arg(fresh).arg(shown.join(u' ')));
                         });
        QObject::connect(&engine_, &meter_poller::round_unanswered,
                         [this](int meter) { sink_(QStringLiteral("unanswered %1").arg(meter)); });
    }

    void start()
    {
        std::vector<poll_target> targets;
        for (const trace_meter& m : meters_)
            targets.push_back({m.sug, m.idp});
        every_meter_policy policy;
        // In seconds, taken unchanged from the constructor.
        policy.lan_interval_seconds = lan_interval_;
        engine_.set_line_settings_text(QStringLiteral("4800,e,8,1"));
        engine_.poll_every_meter(targets, policy);
    }
    // The timers' work, called by the test under its fake clock.
    void serial_tick() { engine_.serial_tick(); }
    void lan_tick() { engine_.lan_tick(); }

private:
    meter_poller engine_;
    std::vector<trace_meter> meters_;
    double lan_interval_;
    line_sink sink_;
};
