/*
 * Derives a meter's time from the model time it points to, which must outlive the clock, plus an
 * offset fixed at setting.
 */
#include "sim_meter_clock.h"

sim_meter_clock::sim_meter_clock(const sim_model_time& time, std::optional<QDateTime> start)
    : time_(&time)
{
    if (start && start->isValid())
        set(*start);
}

QDateTime sim_meter_clock::now() const
{
    return QDateTime::fromMSecsSinceEpoch(time_->now_ms() + offset_ms_);
}

void sim_meter_clock::set(const QDateTime& moment)
{
    if (moment.isValid())
        offset_ms_ = moment.toMSecsSinceEpoch() - time_->now_ms();
}
