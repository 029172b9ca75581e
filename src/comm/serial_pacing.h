// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// When the serial timer wakes next, pure: just after the next paced request
// is due, or, with nothing to pace, only often enough to notice mode changes.

// With nothing to pace.
inline constexpr int serial_idle_tick_ms = 100;

struct serial_tick_wait {
    int ms = serial_idle_tick_ms;
    bool precise = false;
    bool operator==(const serial_tick_wait&) const = default;
};

// step: the pacing in seconds (0: nothing to pace); last_send_time and now
// in monotonic seconds.
serial_tick_wait serial_tick_wait_for(double last_send_time, double step, double now);
