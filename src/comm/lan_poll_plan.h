// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The LAN meters of a list, pure, with the time passed in: each meter's
// address and whether its reply is awaited, the batches their requests go
// out in (lan_schedule.h), and whether an interval's requests all went out.
#include "comm/lan_schedule.h"

#include <QHostAddress>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

struct lan_poll_meter {
    std::size_t target = 0; // its place in the list
    QHostAddress address;
    bool awaiting = false;  // its last request went out and no reply came yet
};

class lan_poll_plan {
public:
    lan_poll_plan() = default;
    lan_poll_plan(std::vector<lan_poll_meter> meters, double interval_seconds, double now);

    std::size_t size() const { return meters_.size(); }
    bool empty() const { return meters_.empty(); }
    const lan_poll_meter& operator[](std::size_t i) const { return meters_[i]; }
    // The first meter at the sender's address (a v4-mapped one is the same),
    // or none. Asked for every reply, so a lookup, not a search of the list.
    std::optional<std::size_t> find(const QHostAddress& sender) const;
    // The meter at this place of the list, or none.
    std::optional<std::size_t> of_target(std::size_t target) const;

    std::vector<lan_batch> take_due(double now) { return schedule_.take_due(now); }
    double next_due() const { return schedule_.next_due(); }
    // A request to meter i went out, or could not.
    void request_tried(std::size_t i, bool sent);
    void reply_taken(std::size_t i) { meters_[i].awaiting = false; }
    // At the end of an interval: whether sending fails, told only when that changed.
    std::optional<bool> interval_ended();

private:
    std::vector<lan_poll_meter> meters_;
    std::unordered_map<quint32, std::size_t> first_at_ipv4_; // the meters' IPv4 addresses
    lan_request_schedule schedule_;
    bool all_sent_ = true; // every request of the interval so far went out
    bool failing_ = false;
};
