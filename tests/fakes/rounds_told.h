// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "comm/meter_poller.h"

#include <QObject>

#include <cstddef>
#include <vector>

// The rounds an engine told as over, in the order it told them; the values
// it tells as they arrive are left out.
struct told_round {
    int target = 0;
    parameter_catalogue values;
    double ended_at = 0;
};
class rounds_told {
public:
    explicit rounds_told(meter_poller& engine)
    {
        QObject::connect(&engine, &meter_poller::reading, &context_, [this](int target, const poll_reading& reading) {
            if (reading.round_ended_at)
                told_.push_back({target, reading.values, *reading.round_ended_at});
        });
    }
    int size() const { return static_cast<int>(told_.size()); }
    const told_round& at(int k) const { return told_.at(static_cast<std::size_t>(k)); }
    const told_round& operator[](int k) const { return at(k); }
    auto begin() const { return told_.begin(); }
    auto end() const { return told_.end(); }

private:
    QObject context_;
    std::vector<told_round> told_;
};
