// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"

#include <QElapsedTimer>

// Two clocks over Qt: one counts seconds from its own construction plus 1000, the other reads the
// system's local time.
class system_monotonic_clock final : public monotonic_clock {
public:
    system_monotonic_clock();
    double seconds() const override;

private:
    QElapsedTimer started_;
};

class system_local_clock final : public local_clock {
public:
    QDateTime now() const override;
    qint64 msecs_since_epoch() const override;
};
