// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/polled_list.h"

#include "base/ipv4_text.h"
#include "base/numeric_text.h"
#include "comm/serial_frame.h"

#include <algorithm>

polled_list::polled_list(std::vector<poll_target> targets)
    : targets_(std::move(targets))
{
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const poll_target& t = targets_[i];
        if (is_lan_meter(t.type)) {
            if (const std::optional<quint32> address = strict_ipv4(t.address))
                lan_meters_.push_back({i, QHostAddress(*address), false});
        } else if (const auto bus = numeric_nearest_int(t.address); bus && is_bus_address(*bus)) {
            bus_targets_.push_back(i);
            bus_addresses_.push_back(*bus);
        }
    }
}

std::optional<std::size_t> polled_list::bus_position(std::size_t target) const
{
    const auto found = std::find(bus_targets_.begin(), bus_targets_.end(), target);
    if (found == bus_targets_.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - bus_targets_.begin());
}
