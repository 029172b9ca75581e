// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the status bar says the links do now, and what it names, pure: from
// what the engine runs. A scan or a clock exchange runs on the bus whichever
// meter is selected, and says more than LAN polling beside it; a meter
// without a bus address, or a LAN meter held or without an address, is not
// asked at all.
#include "comm/link_status.h"

#include <QString>

#include <optional>

struct engine_activity {
    int com_mode = 0;
    link_activity clock_activity = link_activity::idle; // what a clock exchange on the bus is doing
    bool bus_meter_asked = false;   // the serial timer runs and the meter it asks has a bus address
    bool lan_timer_running = false;
    bool polls_list = false;        // every meter of a list, not the selected one alone
    bool lan_requests_held = false;
    bool selected_is_lan = false;
    QString selected_address;
    std::optional<QString> serial_device; // none: no serial port
    QString named_now;              // what the status names now
};

struct shown_activity {
    link_activity activity = link_activity::idle;
    QString target;
    bool operator==(const shown_activity&) const = default;
};

shown_activity link_activity_of(const engine_activity& engine);
