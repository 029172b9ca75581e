// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/clocks.h"

// Clocks that tests set by hand.
class fake_monotonic_clock final : public monotonic_clock {
public:
    double seconds() const override { return now_; }
    void set(double seconds) { now_ = seconds; }
    // Adds to the current reading: advance(2.5) on a new clock gives 1002.5.
    void advance(double seconds) { now_ += seconds; }

private:
    double now_ = 1000.0;
};

class fake_local_clock final : public local_clock {
public:
    fake_local_clock();
    QDateTime now() const override { return now_; }
    // Time stands still at this moment until the next set, however long the test runs.
    void set(const QDateTime& when) { now_ = when; }

private:
    QDateTime now_;
};
