// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated world's "now". Runs with the PC clock unless frozen, so that
// a test can compare what a reader decoded with exactly what was sent.

#include <QDateTime>

#include <optional>

class sim_model_time
{
public:
    qint64 now_ms() const
    {
        return frozen_ms_ ? *frozen_ms_ : QDateTime::currentMSecsSinceEpoch();
    }
    double now_seconds() const { return static_cast<double>(now_ms()) / 1000.0; }

    void freeze_at(const QDateTime& moment) { frozen_ms_ = moment.toMSecsSinceEpoch(); }
    void freeze_now() { frozen_ms_ = QDateTime::currentMSecsSinceEpoch(); }
    void unfreeze() { frozen_ms_.reset(); }
    bool is_frozen() const { return frozen_ms_.has_value(); }

private:
    std::optional<qint64> frozen_ms_;
};
