// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bus scan's steps, pure, with the time passed in: one address a
// second from 1 on, and one past the last bus address (the bus refuses it)
// as the step that ends the scan; the meters it brought new to the list
// counted. The engine sends each step's identify request.
#include "comm/poll_state.h"

#include <optional>

inline constexpr double scan_step_seconds = 1.0;

struct bus_scan_step {
    std::optional<int> ask; // a step was due: the address asked now
    bool over = false;      // past the last bus address: the scan is over
};

class bus_scan {
public:
    // From before the first address.
    void start(poll_state& positions);
    // At a tick of the serial timer.
    bus_scan_step step(poll_state& positions, double now) const;
    // Over: the next scan starts from the first address again.
    void end(poll_state& positions) const;

    // An answer brought a meter the list took as new.
    void took_new_meter() { ++added_; }
    int added() const { return added_; }

private:
    int added_ = 0;
};
