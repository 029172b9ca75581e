#pragma once
// A meter's own clock: the model time plus an offset that setting the clock
// changes. It stands still while the model time is frozen.

#include "sim_model_time.h"

#include <QDateTime>

#include <optional>

class sim_meter_clock
{
public:
    // Starts at the model time, or at `start` when given.
    explicit sim_meter_clock(const sim_model_time& time, std::optional<QDateTime> start = std::nullopt);

    QDateTime now() const; // local time
    void set(const QDateTime& moment);

private:
    const sim_model_time* time_;
    qint64 offset_ms_ = 0;
};
