// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A meter's own clock: it runs with the model time, gaining or losing at a
// drift rate of its own, from the moment it was last set. It stands still
// while the model time is frozen. A clock with the "set not taken" fault
// answers a setting but goes on as before.

#include "sim_model_time.h"

#include <QDateTime>

#include <optional>

class sim_meter_clock
{
public:
    // Starts at the model time, or at `start` when given.
    explicit sim_meter_clock(const sim_model_time& time, std::optional<QDateTime> start = std::nullopt);

    QDateTime now() const; // local time
    // Puts the clock at `moment` (a test's hand, or a power-up).
    void set(const QDateTime& moment);
    // A setting that came from a client: taken unless the clock refuses it.
    // True when taken.
    bool take_setting(const QDateTime& moment);

    // Seconds gained per hour of model time; negative: lost.
    void set_drift(double seconds_per_hour);
    double drift() const { return drift_seconds_per_hour_; }
    void set_refuses_setting(bool refuses) { refuses_setting_ = refuses; }
    bool refuses_setting() const { return refuses_setting_; }

private:
    const sim_model_time* time_;
    qint64 set_at_model_ms_ = 0; // the model time of the last setting ...
    qint64 set_to_ms_ = 0;       // ... and what the clock showed then
    double drift_seconds_per_hour_ = 0;
    bool refuses_setting_ = false;
};
