// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_meter_clock.h"

#include <cmath>

sim_meter_clock::sim_meter_clock(const sim_model_time& time, std::optional<QDateTime> start)
    : time_(&time)
    , set_at_model_ms_(time.now_ms())
    , set_to_ms_(start && start->isValid() ? start->toMSecsSinceEpoch() : time.now_ms())
{
}

QDateTime sim_meter_clock::now() const
{
    const qint64 run_ms = time_->now_ms() - set_at_model_ms_;
    const double gained_ms = static_cast<double>(run_ms) * drift_seconds_per_hour_ / 3600.0;
    return QDateTime::fromMSecsSinceEpoch(set_to_ms_ + run_ms + std::llround(gained_ms));
}

void sim_meter_clock::set(const QDateTime& moment)
{
    if (!moment.isValid())
        return;
    set_at_model_ms_ = time_->now_ms();
    set_to_ms_ = moment.toMSecsSinceEpoch();
}

bool sim_meter_clock::take_setting(const QDateTime& moment)
{
    if (refuses_setting_ || !moment.isValid())
        return false;
    set(moment);
    return true;
}

void sim_meter_clock::set_drift(double seconds_per_hour)
{
    // From now on: what the clock shows now stays.
    set(now());
    drift_seconds_per_hour_ = seconds_per_hour;
}
