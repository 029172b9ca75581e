// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the link to the selected meter is doing, for the status bar. The
// engine keeps it and tells every change; the text is made by the display.
#include "comm/port/port_failure.h"

#include <QString>

enum class link_activity { idle, polling, scanning, reading_clock, setting_clock };

struct link_status {
    QString target;                  // the device, or the LAN meter's address
    link_activity activity = link_activity::idle;
    double last_reply_at = -1;       // monotonic seconds; below 0: no reply since selection
    int answered = 0;                // requests answered since the meter was selected
    int unanswered = 0;              // requests given up on since the meter was selected
    port_failure failure = port_failure::none;
    QString failure_text;            // the system's words (QSerialPort::errorString())
    int scan_address = 0;            // scanning: the bus address asked last
    int scan_answered = 0;           // scanning: the addresses that answered so far
};
