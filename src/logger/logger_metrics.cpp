// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_metrics.h"

#include "logger/clock_report.h"

#include <cmath>

// Keeps the latest figures of each meter for the HTTP side, updated by one slot per engine signal.
// The constructor makes an entry per configured meter in list order; the slots use the meter
// number as index and ignore one out of range. The serial port has a record only when some meter
// is not on the LAN.
logger_metrics::logger_metrics(const logger_config& config, const std::vector<QString>& levels,
                               const QString& port_device, const local_clock& local, QObject* parent)
    : QObject(parent)
    , local_(local)
{
    bool any_serial = false;
    for (std::size_t i = 0; i < config.meters.size(); ++i) {
        const logged_meter& m = config.meters[i];
        meter_metrics metrics;
        metrics.meter = m.entry.Desc;
        metrics.address = m.entry.IDP;
        metrics.model = m.model;
        metrics.level = i < levels.size() ? levels[i] : QString();
        metrics.on_lan = m.on_lan;
        any_serial = any_serial || !m.on_lan;
        meters_.push_back(metrics);
    }
    if (any_serial)
        port_ = port_metrics{config.port_number, port_device, false};
}

void logger_metrics::on_reading(int meter, const poll_reading& reading)
{
    // A reading without an end time belongs to a round still going on and changes nothing.
    if (!reading.round_ended_at || meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    const parameter_catalogue& values = reading.values;
    const double finished_at = *reading.round_ended_at;
    meter_metrics& m = meters_[static_cast<std::size_t>(meter)];
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A value that was stale when the round ended is cleared, so an old figure is not shown as
        // current.
        m.values[i] = parameter_is_stale(values[i], finished_at) ? std::nullopt
                                                                 : std::optional(parameter_shown_value(values[i]));
    }
    m.last_reply_time = local_.now();
    ++m.rounds;
    m.last_reply_unix_seconds = static_cast<double>(m.last_reply_time.toMSecsSinceEpoch()) / 1000.0;
}

void logger_metrics::on_request_done(int meter, bool answered)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    meter_metrics& m = meters_[static_cast<std::size_t>(meter)];
    ++m.requests;
    // Each finished request counts once as a reply or a miss, so requests equals their sum.
    ++(answered ? m.replies : m.misses);
}

void logger_metrics::on_clock_checked(int meter, const clock_check_outcome& outcome)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    QString text = outcome.checked_at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(": ")
        + clock_result_text(outcome.result);
    // The drift is added only when one was measured, with one decimal: 2.34 reads as "2.3 s off".
    if (outcome.drift_seconds)
        text += QStringLiteral(", %1 s off").arg(*outcome.drift_seconds, 0, 'f', 1);
    meters_[static_cast<std::size_t>(meter)].clock_check = text;
}

void logger_metrics::on_link_status(const link_status& status)
{
    // A LAN meter's status names its address, not the port.
    if (!port_ || status.target != port_->device)
        return;
    // Other failures than none count as closed; the record starts as closed too.
    port_->open = status.failure == port_failure::none;
}
