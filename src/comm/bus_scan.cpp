// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/bus_scan.h"

#include "comm/serial_frame.h"

// Walks the address kept in poll_state: start() and end() zero it, step() raises it once more than
// a second has passed since the last send.
void bus_scan::start(poll_state& positions)
{
    positions.scan_address = 0;
    added_ = 0;
}

bus_scan_step bus_scan::step(poll_state& positions, double now) const
{
    bus_scan_step step;
    if (now > positions.last_send_time + scan_step_seconds) {
        ++positions.scan_address;
        positions.last_send_time = now;
        step.ask = positions.scan_address;
    }
    // Tested on ticks without a send too, so over stays true until the address is reset.
    step.over = positions.scan_address > serial_last_bus_address;
    return step;
}

void bus_scan::end(poll_state& positions) const
{
    positions.scan_address = 0;
}
