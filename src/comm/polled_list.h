// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A list of meters as the engine polls it: its bus meters (their places in
// the list and their bus addresses, in list order) apart from its LAN
// meters. A meter the list cannot poll (no bus address, not an IPv4
// address) is in neither.
#include "comm/lan_poll_plan.h"
#include "comm/selected_meter.h"

#include <cstddef>
#include <optional>
#include <vector>

class polled_list {
public:
    polled_list() = default;
    explicit polled_list(std::vector<poll_target> targets);

    std::size_t size() const { return targets_.size(); }
    const poll_target& operator[](std::size_t target) const { return targets_[target]; }

    // The bus meters, by their position among them.
    std::size_t bus_meters() const { return bus_targets_.size(); }
    std::size_t bus_target(std::size_t position) const { return bus_targets_[position]; }
    int bus_address(std::size_t position) const { return bus_addresses_[position]; }
    // The position among the bus meters of the meter at this place of the list.
    std::optional<std::size_t> bus_position(std::size_t target) const;

    // The LAN meters, in list order, none of their requests out yet.
    const std::vector<lan_poll_meter>& lan_meters() const { return lan_meters_; }

private:
    std::vector<poll_target> targets_;
    std::vector<std::size_t> bus_targets_;
    std::vector<int> bus_addresses_;
    std::vector<lan_poll_meter> lan_meters_;
};
