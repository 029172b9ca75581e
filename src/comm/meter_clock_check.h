// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One check of a meter's clock: read it, set it to the PC's time when it is
// more than the tolerance off, and read it back to see that the setting took.
// No link here: the engine sends what next() asks for, hands each clock reply
// to reply(), and calls next() again once a reply came or its time ran out.
#include "comm/meter_replies.h"

#include <QDateTime>

#include <optional>

enum class clock_check_result {
    within_tolerance, // left as it was
    set,              // set, and the read back is within the tolerance
    set_not_taken,    // set, but the read back is still off (or no date and time)
    unanswered,       // no reply to the read
    unanswered_after_set,
};

struct clock_check_outcome {
    clock_check_result result = clock_check_result::unanswered;
    QDateTime checked_at;                  // when the clock was read (or given up on), local time
    std::optional<meter_clock> clock;      // as read first
    std::optional<double> drift_seconds;   // the meter's clock minus the PC's; none without a date and time
    std::optional<meter_clock> clock_after; // as read back after the setting
    std::optional<double> drift_after_seconds;
};

struct clock_check_request {
    bool set = false;  // false: read the clock
    meter_clock clock; // what a setting sends
};

// How far a clock that shows `clock` when the PC's time is `now` is off, in
// seconds (positive: ahead). A clock shows whole seconds, so its own time lies
// somewhere in the second it shows: the middle of it is taken.
std::optional<double> meter_clock_drift(const meter_clock& clock, const QDateTime& now);

class meter_clock_check {
public:
    // tries: reads that may go unanswered before the meter counts as silent.
    explicit meter_clock_check(double tolerance_seconds, int tries = 3);

    // The request to send now; nothing when the check is over (see outcome()).
    // A setting carries the PC's time rounded to the nearest second.
    std::optional<clock_check_request> next(const QDateTime& now);
    // A clock reply of the meter came at `now`. Taken only while a read waits
    // for it; a setting's own reply is not its read back.
    void reply(const meter_clock& clock, const QDateTime& now);

    bool done() const { return phase_ == phase::done; }
    const clock_check_outcome& outcome() const { return outcome_; }

private:
    enum class phase { start, reading, setting, reading_back, done };
    void finish(clock_check_result result);

    double tolerance_;
    int tries_;
    phase phase_ = phase::start;
    int misses_ = 0;
    std::optional<meter_clock> reply_;
    QDateTime reply_at_;
    clock_check_outcome outcome_;
};
