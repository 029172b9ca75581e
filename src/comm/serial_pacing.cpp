// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/serial_pacing.h"

#include <algorithm>
#include <cmath>

serial_tick_wait serial_tick_wait_for(double last_send_time, double step, double now)
{
    if (step <= 0)
        return {};
    // The clock, not the tick count, decides when the request goes out. A
    // coarse timer may fire up to 5 % early, which would cost a second
    // wake-up for every request.
    const double due = last_send_time + step - now;
    const int ms = std::clamp(static_cast<int>(std::ceil(due * 1000.0)) + 1, 1, static_cast<int>(step * 1000) + 1);
    return {ms, true};
}
