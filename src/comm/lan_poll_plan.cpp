// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_poll_plan.h"

#include <algorithm>

// Tracks the LAN meters of a list while the schedule decides whose turn it is. The constructor
// indexes them by IPv4 address, so a reply's sender leads straight to its position. Send results
// come in through request_tried, and interval_ended sums them up and starts the next interval
// afresh. The schedule is sized from meters_ because the parameter is already moved from by then.
lan_poll_plan::lan_poll_plan(std::vector<lan_poll_meter> meters, double interval_seconds, double now)
    : meters_(std::move(meters))
    , schedule_(meters_.size(), std::max(1.0, interval_seconds), now)
{
    first_at_ipv4_.reserve(meters_.size());
    for (std::size_t i = 0; i < meters_.size(); ++i) {
        bool ipv4 = false;
        const quint32 address = meters_[i].address.toIPv4Address(&ipv4);
        if (ipv4)
            first_at_ipv4_.try_emplace(address, i); // a meter listed twice answers as the first
    }
}

std::optional<std::size_t> lan_poll_plan::find(const QHostAddress& sender) const
{
    // A v4-mapped sender reads as its IPv4 address.
    bool ipv4 = false;
    const quint32 address = sender.toIPv4Address(&ipv4);
    if (!ipv4)
        return std::nullopt;
    const auto m = first_at_ipv4_.find(address);
    if (m == first_at_ipv4_.end())
        return std::nullopt;
    return m->second;
}

std::optional<std::size_t> lan_poll_plan::of_target(std::size_t target) const
{
    const auto m = std::find_if(meters_.begin(), meters_.end(), [&](const lan_poll_meter& t) { return t.target == target; });
    if (m == meters_.end())
        return std::nullopt;
    return static_cast<std::size_t>(m - meters_.begin());
}

void lan_poll_plan::request_tried(std::size_t i, bool sent)
{
    meters_[i].awaiting = sent;
    all_sent_ = all_sent_ && sent;
}

std::optional<bool> lan_poll_plan::interval_ended()
{
    const bool all_sent = all_sent_;
    all_sent_ = true;
    // Without a change, failing_ is the opposite of all_sent. With failing_ false, a failed send
    // makes both false, so true is returned once; further failing intervals return nothing.
    if (all_sent != failing_)
        return std::nullopt;
    failing_ = !all_sent;
    return failing_;
}
