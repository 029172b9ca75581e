// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/link_activity_rules.h"

#include "comm/serial_link.h"

// Works out one activity and one target from the engine's state: the bus mode comes first, then
// the target, and LAN polling counts only where the bus left the activity idle. named_now stays
// the target when neither a serial device nor a LAN selection replaces it.
shown_activity link_activity_of(const engine_activity& engine)
{
    shown_activity shown;
    switch (engine.com_mode) {
    case com_mode_scanning: shown.activity = link_activity::scanning; break;
    case com_mode_clock: shown.activity = engine.clock_activity; break;
    case com_mode_polling:
        if (engine.bus_meter_asked)
            shown.activity = link_activity::polling;
        break;
    default: break;
    }
    // Bus polling is left out: with a LAN meter selected, its address is named then, not the
    // serial device.
    const bool bus_busy = shown.activity == link_activity::scanning || shown.activity == link_activity::reading_clock
        || shown.activity == link_activity::setting_clock;
    shown.target = engine.named_now;
    if (engine.serial_device && (bus_busy || !engine.selected_is_lan))
        shown.target = *engine.serial_device;
    else if (engine.selected_is_lan)
        shown.target = engine.selected_address;
    const bool lan_polled = engine.lan_timer_running
        && (engine.polls_list
            || (engine.selected_is_lan && !engine.lan_requests_held && !engine.selected_address.isEmpty()));
    if (shown.activity == link_activity::idle && lan_polled)
        shown.activity = link_activity::polling;
    return shown;
}
