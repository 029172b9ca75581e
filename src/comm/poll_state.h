// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Serial polling and scanning positions.
struct poll_state {
    int poll_index = 0;
    int scan_address = 0;
    double last_send_time = 0; // monotonic seconds; polling and scanning share it
};
