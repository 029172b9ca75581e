// SPDX-License-Identifier: GPL-3.0-or-later
#include "comm/lan_poll_plan.h"

#include <algorithm>

lan_poll_plan::lan_poll_plan(std::vector<lan_poll_meter> meters, double interval_seconds, double now)
    : meters_(std::move(meters))
    , schedule_(meters_.size(), std::max(1.0, interval_seconds), now)
{
}

std::optional<std::size_t> lan_poll_plan::find(const QHostAddress& sender) const
{
    const auto m = std::find_if(meters_.begin(), meters_.end(), [&](const lan_poll_meter& t) {
        return t.address.isEqual(sender, QHostAddress::ConvertV4MappedToIPv4);
    });
    if (m == meters_.end())
        return std::nullopt;
    return static_cast<std::size_t>(m - meters_.begin());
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
    if (all_sent != failing_)
        return std::nullopt;
    failing_ = !all_sent;
    return failing_;
}
