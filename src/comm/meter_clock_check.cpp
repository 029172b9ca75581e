// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/meter_clock_check.h"

#include "comm/meter_clock_time.h"

#include <cmath>

// Half a second is added to reach the middle of the second shown. A clock showing 12:00:10 at
// 12:00:10.200 is -200 ms away, plus 500 ms gives 300 ms: 0.3 s ahead.
std::optional<double> meter_clock_drift(const meter_clock& clock, const QDateTime& now)
{
    const auto shown = meter_clock_moment(clock);
    if (!shown || !now.isValid())
        return std::nullopt;
    return static_cast<double>(now.msecsTo(*shown) + 500) / 1000.0;
}

// At least one read is made, even when `tries` is 0 or negative.
meter_clock_check::meter_clock_check(double tolerance_seconds, int tries)
    : tolerance_(tolerance_seconds)
    , tries_(tries < 1 ? 1 : tries)
{
}

// Each call moves the check on by one step: read, set if needed, read back. A call in a reading
// phase with no reply stored counts as a miss, so it must come only after a reply or once the
// waiting time is over.
std::optional<clock_check_request> meter_clock_check::next(const QDateTime& now)
{
    const clock_check_request read;
    switch (phase_) {
    case phase::start:
        phase_ = phase::reading;
        return read;
    case phase::setting:
        phase_ = phase::reading_back;
        // The read back gets its full number of tries, and the first read's reply is dropped so
        // that it is not taken for the read back.
        misses_ = 0;
        reply_.reset();
        return read;
    case phase::reading:
    case phase::reading_back: {
        if (!reply_) {
            // With 3 tries, the first and second miss send the read again and the third ends the
            // check: three reads in all.
            if (++misses_ < tries_)
                return read;
            // When the read back goes unanswered, the time of the first read is kept.
            if (phase_ == phase::reading)
                outcome_.checked_at = now;
            finish(phase_ == phase::reading ? clock_check_result::unanswered
                                            : clock_check_result::unanswered_after_set);
            return std::nullopt;
        }
        // Measured against the moment the reply came, not `now`, which may be later. A clock
        // without a valid date and time has no drift, counts as off and is set.
        const std::optional<double> drift = meter_clock_drift(*reply_, reply_at_);
        const bool within = drift && std::fabs(*drift) <= tolerance_;
        if (phase_ == phase::reading_back) {
            outcome_.clock_after = reply_;
            outcome_.drift_after_seconds = drift;
            finish(within ? clock_check_result::set : clock_check_result::set_not_taken);
            return std::nullopt;
        }
        outcome_.checked_at = reply_at_;
        outcome_.clock = reply_;
        outcome_.drift_seconds = drift;
        if (within) {
            finish(clock_check_result::within_tolerance);
            return std::nullopt;
        }
        // The meter starts the second it is given at once: rounded, it is
        // off by half a second at most.
        phase_ = phase::setting;
        // At 12:00:10.600 this gives 12:00:11.100, and with the milliseconds dropped the meter is
        // sent 12:00:11.
        return clock_check_request{true, meter_clock_of(now.addMSecs(500))};
    }
    case phase::done:
        break;
    }
    return std::nullopt;
}

// The first reply to a read wins; later ones are ignored until next() has dealt with it.
void meter_clock_check::reply(const meter_clock& clock, const QDateTime& now)
{
    if ((phase_ != phase::reading && phase_ != phase::reading_back) || reply_)
        return;
    reply_ = clock;
    reply_at_ = now;
}

void meter_clock_check::finish(clock_check_result result)
{
    outcome_.result = result;
    phase_ = phase::done;
}
