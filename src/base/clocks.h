// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>

// Seconds since an arbitrary start, as a double: after weeks of running a
// step is still far below a microsecond (a 32-bit float would be 0.25 s after
// 24 days and slow the polling down). Never goes back and is not affected by
// midnight or by someone changing the PC's clock. Every elapsed-time test
// (request pacing, staleness) reads this.
class monotonic_clock {
public:
    virtual ~monotonic_clock() = default;
    virtual double seconds() const = 0;
};

// The PC's local date and time: only for displays, log lines, the meter clock
// screen and the time-of-day field of LAN packets.
class local_clock {
public:
    virtual ~local_clock() = default;
    virtual QDateTime now() const = 0;
    // The same moment as milliseconds since 1970 (UTC), for stamps that are
    // shown later, if ever: no time zone is looked up to take it.
    virtual qint64 msecs_since_epoch() const { return now().toMSecsSinceEpoch(); }
};
