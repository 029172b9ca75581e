// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/logger_metrics.h"

logger_metrics::logger_metrics(const logger_config& config, const local_clock& local, QObject* parent)
    : QObject(parent)
    , local_(local)
{
    for (const logged_meter& m : config.meters) {
        meter_metrics metrics;
        metrics.meter = m.entry.Desc;
        metrics.address = m.entry.IDP;
        metrics.model = m.model;
        meters_.push_back(metrics);
    }
}

void logger_metrics::on_round_completed(int meter, const parameter_catalogue& values, double finished_at)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    meter_metrics& m = meters_[static_cast<std::size_t>(meter)];
    for (std::size_t i = 0; i < values.size(); ++i) {
        m.values[i] = parameter_is_stale(values[i], finished_at) ? std::nullopt
                                                                 : std::optional(parameter_shown_value(values[i]));
    }
    m.last_reply_unix_seconds = static_cast<double>(local_.now().toMSecsSinceEpoch()) / 1000.0;
}

void logger_metrics::on_request_done(int meter, bool answered)
{
    if (meter < 0 || static_cast<std::size_t>(meter) >= meters_.size())
        return;
    meter_metrics& m = meters_[static_cast<std::size_t>(meter)];
    ++m.requests;
    ++(answered ? m.replies : m.misses);
}
